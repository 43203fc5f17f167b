"""A window nobody can see paints nothing, and comes back as it was. With a window manager
(openbox), a window on another workspace is unmapped without being minimized; the web page
must then see itself hidden, as WebKit shows a minimized window's page, so that its
animations stop, and visible again when the user comes back, with the keyboard still in the
page."""

import time
import unittest

import velmor_e2e

velmor_e2e.entrar()

PAGINA = (
    "<!doctype html><html><head><meta charset=utf-8><title>aplicacion</title>" +
    velmor_e2e.GUION_DE_INFORME + "</head><body><p>aplicación</p><script>"
    "document.addEventListener('visibilitychange',"
    "  () => informar({visibilidad: document.visibilityState}));"
    "addEventListener('keydown', (e) => informar({tecla: e.key}));"
    "addEventListener('load', () => informar({cargada: document.visibilityState}));"
    "</script></body></html>")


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
            time.sleep(0.5)  # GTK hears of the focus before the key is sent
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
            time.sleep(0.5)
            ventana.teclas("b")
            e.servidor.esperar_informe(lambda d: d.get("tecla") == "b", desde=desde)
            self.assertTrue(velmor.vivo())


if __name__ == "__main__":
    unittest.main()
