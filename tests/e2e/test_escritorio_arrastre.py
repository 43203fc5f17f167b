"""Files dragged onto the window, with the real WebKitGTK and a real X drag from another
application (tests/e2e/herramientas/fuente_de_arrastre.c, driven by xdotool).

The window runs velmor_de_prueba on paginas/escritorio_arrastre.html: a page of the private
origin that listens, through the bridge, for the window's drag events, and reports everything
it sees of a drag itself — its own dragenter/dragover/drop events, its file input, its text
area. A file dropped onto it must reach the bridge's events and nothing of the page; a piece
of text dragged the same way, which is no file, still reaches the page as before.
"""

import os
import time
import unittest

import velmor_e2e

velmor_e2e.entrar()

EVENTOS = ("velmor://drag-enter", "velmor://drag-over", "velmor://drag-drop",
           "velmor://drag-leave")


def herramienta(nombre):
    ventana = os.environ.get("VELMOR_E2E_VENTANA")
    if not ventana:
        raise unittest.SkipTest("VELMOR_E2E_VENTANA no está definido (CTest lo define)")
    return os.path.join(os.path.dirname(ventana), nombre)


def arrastrar(pantalla, desde, hasta, pasos=14):
    """Presses the first button at `desde`, moves in steps to `hasta`, rests there so the
    drop site hears some motion, and releases: what a user's drag does."""
    pantalla.ejecutar("xdotool", "mousemove", str(desde[0]), str(desde[1]))
    time.sleep(0.3)
    pantalla.ejecutar("xdotool", "mousedown", "1")
    time.sleep(0.3)
    for i in range(1, pasos + 1):
        x = desde[0] + (hasta[0] - desde[0]) * i // pasos
        y = desde[1] + (hasta[1] - desde[1]) * i // pasos
        pantalla.ejecutar("xdotool", "mousemove", str(x), str(y))
        time.sleep(0.08)
    for dx in (3, -3, 0):  # a little motion where it lands, as a hand makes
        pantalla.ejecutar("xdotool", "mousemove", str(hasta[0] + dx), str(hasta[1]))
        time.sleep(0.15)
    pantalla.ejecutar("xdotool", "mouseup", "1")


class FicherosArrastrados(unittest.TestCase):
    def test_un_fichero_soltado_llega_como_evento_de_la_ventana_y_nunca_a_la_pagina(self):
        with velmor_e2e.Escenario(self.id()) as e:
            velmor = e.arrancar_de_prueba("escritorio_arrastre.html")
            escuchas = e.servidor.esperar_informe(
                lambda d: isinstance(d, dict) and "escuchas" in d, tiempo=60)["escuchas"]
            self.assertTrue(all(r["ok"] for r in escuchas), escuchas)
            ventana = e.ventana("Velmor", pid=velmor.pid)
            origen = ventana.geometria()

            fichero = os.path.join(e.carpeta, "citas de «marzo».txt")
            with open(fichero, "w") as f:
                f.write("lunes\n")
            fuente = e.arrancar([herramienta("velmor_e2e_fuente_de_arrastre"),
                                 "--titulo", "Ficheros", fichero], nombre="fuente-ficheros")
            fuente.esperar_linea(r"^lista$")
            de_ficheros = e.ventana("Ficheros", pid=fuente.pid)
            e.pantalla.ejecutar("xdotool", "windowmove", str(de_ficheros.id), "1320", "100")
            de_ficheros.esperar_tamano(lambda t: True)
            self.assertEqual(de_ficheros.geometria().x, 1320)

            antes = len(e.servidor.informes())
            destino = (400, 200)  # over the page's file input
            arrastrar(e.pantalla, (1440, 220), destino)
            # The drop was accepted as a copy: that is what the source hears back.
            fuente.esperar_linea(r"^arrastre-termina copy$")
            soltado = e.servidor.esperar_informe(
                lambda d: isinstance(d, dict) and d.get("evento") == "velmor://drag-drop",
                desde=antes)
            time.sleep(1.5)  # anything the page saw would have been reported by now

            informes = [i.datos for i in e.servidor.informes()[antes:]]
            recibidos = sorted((d for d in informes if isinstance(d, dict) and "evento" in d),
                               key=lambda d: d["orden"])
            self.assertEqual([d["orden"] for d in recibidos], list(range(1, len(recibidos) + 1)))
            eventos = [d["evento"] for d in recibidos]
            self.assertEqual(eventos[0], "velmor://drag-enter", eventos)
            self.assertEqual(eventos[-1], "velmor://drag-drop", eventos)
            self.assertIn("velmor://drag-over", eventos)
            self.assertNotIn("velmor://drag-leave", eventos)  # a dropped drag does not leave
            entrada = recibidos[0]
            self.assertEqual(entrada["carga"]["paths"], [fichero])
            self.assertEqual(soltado["carga"]["paths"], [fichero])

            # Positions are the pointer's, in the web view: x from the window's left edge,
            # y from the web view's top, below the menu bar.
            posicion = soltado["carga"]["position"]
            self.assertEqual(posicion["x"], destino[0] - origen.x)
            self.assertLess(posicion["y"], destino[1] - origen.y)
            self.assertGreater(posicion["y"], destino[1] - origen.y - 60)
            ultimo_paso = [d for d in recibidos if d["evento"] == "velmor://drag-over"][-1]
            self.assertEqual(ultimo_paso["carga"], {"position": posicion})

            # Nothing of it reached the page: no drag event, no file in its input.
            vistos = [d["dom"] for d in informes if isinstance(d, dict) and "dom" in d]
            self.assertEqual(vistos, [])

            # A drag that carries no file is still the page's: text lands in its text area.
            texto = e.arrancar([herramienta("velmor_e2e_fuente_de_arrastre"), "--titulo",
                                "Texto", "--texto", "hola desde fuera"], nombre="fuente-texto")
            texto.esperar_linea(r"^lista$")
            de_texto = e.ventana("Texto", pid=texto.pid)
            e.pantalla.ejecutar("xdotool", "windowmove", str(de_texto.id), "1320", "500")
            de_texto.esperar_tamano(lambda t: True)
            antes = len(e.servidor.informes())
            arrastrar(e.pantalla, (1440, 620), (400, 700))
            # (WebKitGTK inserts the text but never tells the source the drop is over, with
            # or without this program around it, so the source's end is not waited for.)
            dom = e.servidor.esperar_informe(
                lambda d: isinstance(d, dict) and "texto:hola desde fuera" in d.get("dom", []),
                desde=antes)["dom"]
            self.assertTrue(any(x.startswith("drop:") for x in dom), dom)
            time.sleep(1.0)
            nuevos = [i.datos for i in e.servidor.informes()[antes:]]
            self.assertFalse([d for d in nuevos if isinstance(d, dict) and "evento" in d],
                             "a text drag is no window event")
            self.assertTrue(velmor.vivo())


if __name__ == "__main__":
    unittest.main()
