"""A window nobody can see paints nothing, and comes back as it was. With a window manager
(openbox), a window on another workspace is unmapped without being minimized; the web page
must then see itself hidden, as WebKit shows a minimized window's page, so that its
animations stop, and visible again when the user comes back, with the keyboard still in the
page."""

import unittest

import velmor_e2e

velmor_e2e.entrar()

PAGINA = (
    "<!doctype html><html><head><meta charset=utf-8><title>aplicacion</title>" +
    velmor_e2e.GUION_DE_INFORME + "</head><body><p>aplicación</p><script>"
    "document.addEventListener('visibilitychange',"
    "  () => informar({visibilidad: document.visibilityState}));"
    "addEventListener('keydown', (e) => informar({tecla: e.key}));"
    "let n = 0;"
    "addEventListener('focus', () => informar({foco: true, n: ++n}));"
    "addEventListener('blur', () => informar({foco: false, n: ++n}));"
    "addEventListener('load', () => informar("
    "  {cargada: document.visibilityState, foco: document.hasFocus(), n: ++n}));"
    "</script></body></html>")


def esperar_el_foco(servidor):
    """Waits until the page's latest word on its focus says it has it. Keys sent before that go
    to whichever window the X server still has focused, and never reach the page. Reports
    travel as separate requests, so their order is the page's count, not their arrival."""
    def enfocada():
        ultimo = max((i.datos for i in servidor.informes() if "foco" in i.datos),
                     key=lambda d: d["n"], default=None)
        return ultimo is not None and ultimo["foco"]
    velmor_e2e.esperar_hasta(enfocada, que="que la página tenga el foco")


class VentanaOculta(unittest.TestCase):
    def test_en_otro_escritorio_la_pagina_se_ve_oculta_y_vuelve_con_el_teclado(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            e.servidor.ruta("/", cuerpo=PAGINA)
            velmor = e.arrancar_velmor()
            informes = e.servidor.informes
            cargada = e.servidor.esperar_informe(lambda d: "cargada" in d, tiempo=60)
            self.assertEqual(cargada["cargada"], "visible")
            ventana = e.ventana("Velmor", pid=velmor.pid)
            ventana.enfocar()
            esperar_el_foco(e.servidor)
            ventana.teclas("a")
            e.servidor.esperar_informe(lambda d: d.get("tecla") == "a")

            desde = len(informes())
            e.pantalla.ejecutar("xdotool", "set_desktop", "1")
            e.servidor.esperar_informe(lambda d: d.get("visibilidad") == "hidden", desde=desde)

            desde = len(informes())
            e.pantalla.ejecutar("xdotool", "set_desktop", "0")
            e.servidor.esperar_informe(lambda d: d.get("visibilidad") == "visible", desde=desde)
            self.assertTrue(ventana.existe())
            ventana.enfocar()
            esperar_el_foco(e.servidor)
            ventana.teclas("b")
            e.servidor.esperar_informe(lambda d: d.get("tecla") == "b", desde=desde)
            self.assertTrue(velmor.vivo())


if __name__ == "__main__":
    unittest.main()
