"""Start-up and the main window as a user meets them: one window titled "Velmor" whose content
area is 1280 x 840 and never less than 420 x 560, a page title that does not become the
window's, a start that hands nothing to the default browser whatever the command line holds,
nothing at all on the program's standard streams, and the web application's cookies and
storage still there after a new start.

The content area is measured by the page itself: the web application's stand-in page reports
innerWidth and innerHeight (CSS pixels, 1:1 on this display) on load and on every resize. The
module runs under Xvfb and under a headless weston, where GTK draws the title bar itself; the
window's title and count are read with X clients, so under Wayland only the page's measure
and the streams are judged.
"""

import unittest

import velmor_e2e

velmor_e2e.entrar()

PAGINA_QUE_MIDE = (
    "<!doctype html><html><head><meta charset=utf-8><title>Citas de hoy</title>" +
    velmor_e2e.GUION_DE_INFORME + "</head><body><script>"
    "function medir(){informar({ancho:innerWidth,alto:innerHeight})}"
    "addEventListener('resize',medir);medir()</script></body></html>")


def medida(datos):
    return "ancho" in datos and (datos["ancho"], datos["alto"])


class LaVentana(unittest.TestCase):
    def test_abre_una_ventana_de_1280x840_titulada_velmor_y_no_entrega_nada(self):
        # The program reads no command line: whatever is on it, the start is the same.
        for argumentos in ([], ["--help", "https://other.example/", "-x", "mailto:a@b.c"]):
            with self.subTest(argumentos=argumentos), velmor_e2e.Escenario(self.id()) as e:
                e.servidor.ruta("/", cuerpo=PAGINA_QUE_MIDE)
                velmor = e.arrancar_velmor(args=argumentos)
                self.assertEqual(medida(e.servidor.esperar_informe(medida)), (1280, 840))
                sonda, navegacion = e.servidor.peticiones(ruta="/")[:2]
                self.assertFalse(sonda.es_navegacion)
                self.assertTrue(navegacion.es_navegacion)
                # Waiting for calm also gives a title change, had there been one, time to show.
                self.assertEqual(e.grabador.urls_en_calma(), [])
                # Nothing of GLib, GTK or WebKit's child processes reaches the streams.
                self.assertEqual((velmor.salida(), velmor.errores()), ("", ""))
                self.assertTrue(velmor.vivo())
                if e.wayland:
                    continue
                ventanas = e.ventanas_visibles()
                self.assertEqual(len(ventanas), 1, ventanas)
                self.assertEqual(ventanas[0].titulo(), "Velmor")
                self.assertEqual(ventanas[0].pid(), velmor.pid)
                self.assertTrue(velmor.vivo())

    def test_no_se_encoge_por_debajo_de_420x560_y_crece_libremente(self):
        # A window manager applies the declared minimum the way a desktop does.
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_QUE_MIDE)
            e.arrancar_velmor()
            # The manager's frame is outside the window: the web view starts at its size.
            self.assertEqual(medida(e.servidor.esperar_informe(medida)), (1280, 840))
            v = e.ventana("Velmor")
            ancho, alto = v.geometria().tamano
            encima = alto - 840  # whatever the window holds above the web view (the menu bar)
            for pedido, esperado in [((300, 300), (420, 560)), ((200, 900), (420, 900 - encima)),
                                     ((1500, 950), (1500, 950 - encima)),
                                     ((421, 561 + encima), (421, 561))]:
                with self.subTest(pedido=pedido):
                    desde = len(e.servidor.informes())
                    v.redimensionar(*pedido)
                    v.esperar_tamano(lambda t: t == (esperado[0], esperado[1] + encima))
                    self.assertEqual(medida(e.servidor.esperar_informe(
                        lambda d: medida(d) == esperado, desde=desde)), esperado)
            menores = [medida(i.datos) for i in e.servidor.informes()
                       if medida(i.datos) and (i.datos["ancho"] < 420 or i.datos["alto"] < 560)]
            self.assertEqual(menores, [])


class LosDatosDelSitio(unittest.TestCase):
    @velmor_e2e.solo_x11  # the window is closed the way an X window manager asks
    def test_las_galletas_y_el_almacenamiento_siguen_tras_un_nuevo_arranque(self):
        pagina = (velmor_e2e.GUION_DE_INFORME + "<script>"
                  "informar({galletas:document.cookie,guardado:localStorage.getItem('k')});"
                  "localStorage.setItem('k','v1')</script>")
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=pagina, cabeceras=[
                ("Set-Cookie", "sesion=abc; Secure; Path=/; Max-Age=86400"),
                ("Set-Cookie", "aviso=1; Secure; Path=/; Max-Age=86400")])
            primero = e.arrancar_velmor()
            self.assertEqual(e.servidor.esperar_informe(lambda d: "galletas" in d),
                             {"galletas": "sesion=abc; aviso=1", "guardado": None})
            e.ventana("Velmor").pedir_cierre()
            self.assertEqual(primero.esperar_salida(), 0)

            desde = e.servidor.marca()
            e.arrancar_velmor()
            navegacion = e.esperar_peticion(ruta="/", desde=desde,
                                            predicado=lambda p: p.es_navegacion)
            self.assertEqual(navegacion.cabecera("Cookie"), "sesion=abc; aviso=1")
            self.assertEqual(e.servidor.esperar_informe(lambda d: "galletas" in d, desde=1),
                             {"galletas": "sesion=abc; aviso=1", "guardado": "v1"})


if __name__ == "__main__":
    unittest.main()
