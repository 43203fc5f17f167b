"""Start-up failures that a working system never produces, made on purpose: the start-up thread
cannot be created, the window cannot be created, the data folder cannot be a folder. Each must
end with its one message on stderr and status 101, and leave no window behind. Under Wayland
too, where WebKit's child processes would otherwise add their own lines to stderr.

Started from the desktop (here: standard error is a file, not a terminal), the user also sees
the same sentence in a message window, read through the accessibility bus as a screen reader
reads it; the process ends when it is closed. From a terminal, or without a display, there is
no window and nothing waits.
"""

import os
import time
import unittest

import velmor_e2e

velmor_e2e.entrar()

from velmor_e2e import accesibilidad  # noqa: E402

PULSAR_BOTON = os.path.join(os.path.dirname(os.path.abspath(__file__)), "herramientas",
                            "pulsar_boton.py")
IDENTIFICADOR = "app.velmor.escritorio"


def herramienta(variable):
    ruta = os.environ.get(variable)
    if not ruta:
        raise unittest.SkipTest(f"{variable} no está definido (CTest lo define)")
    return ruta


def proceso_del_mensaje(proceso):
    """The program itself, or the child it starts the toolkit in when it failed before it had
    started it."""
    return [proceso.pid, *proceso.descendientes()]


def cerrar_el_mensaje(prueba, e, proceso, mensaje):
    """Waits for the message window saying `mensaje`, checks what a screen reader finds in it,
    and closes it with its button."""
    visto = {}

    def a_la_vista():
        for pid in proceso_del_mensaje(proceso):
            arbol = accesibilidad.arbol(e, pid)
            if arbol is not None and arbol.buscar(rol="label", nombre=mensaje) is not None:
                visto["pid"] = pid
                return arbol
        return None
    arbol = velmor_e2e.esperar_hasta(a_la_vista, 40, intervalo=0.5,
                                     que=f"el mensaje «{mensaje}»")
    # An alert dialog, titled, with its one button. AT-SPI names the roles "dialog" and "push
    # button" under GTK 4.8, "alert" and "button" under 4.18.
    dialogo = arbol.buscar(nombre="Velmor", condicion=lambda n: n.rol in ("dialog", "alert"))
    prueba.assertIsNotNone(dialogo, arbol.texto())
    prueba.assertIsNotNone(
        dialogo.buscar(nombre="Cerrar", condicion=lambda n: n.rol in ("push button", "button")),
        arbol.texto())
    if e.x11:
        prueba.assertEqual(len(e.ventanas_visibles()), 1)
    # It stays until the user closes it.
    time.sleep(1)
    prueba.assertTrue(proceso.vivo())
    pulsado = e.arrancar(["/usr/bin/python3", PULSAR_BOTON, str(visto["pid"]), "Cerrar"],
                         nombre="pulsar")
    pulsado.esperar_salida()
    # The press is proved by the end that follows it (the caller waits for status 101).
    prueba.assertIn(pulsado.salida().strip(), ("pulsado", "sin respuesta"))


class FallosDeArranque(unittest.TestCase):
    def comprobar_fallo(self, e, proceso, mensaje, con_mensaje=True):
        if con_mensaje:
            cerrar_el_mensaje(self, e, proceso, mensaje)
        self.assertEqual(proceso.esperar_salida(), 101)
        self.assertEqual(proceso.errores(), mensaje + "\n")
        self.assertEqual(proceso.salida(), "")
        self.assertEqual(e.grabador.urls(), [])
        if e.x11:
            self.assertEqual(e.ventanas_visibles(), [])

    def test_sin_hilo_de_arranque_no_hay_ventana(self):
        # The preloaded library refuses every thread with an 8 MiB stack. With the system's
        # default stack that size too (ulimit -s 8192), that is every thread: GTK cannot start
        # for the message either, and the line and the status are all there is. With a larger
        # default, only the program's own thread fails, and the message shows.
        binario = os.environ.get("VELMOR_BINARIO") or self.skipTest("sin VELMOR_BINARIO")
        for pila_kib, con_mensaje in ((8192, False), (16384, True)):
            with self.subTest(pila_kib=pila_kib), velmor_e2e.Escenario(
                    f"{self.id()}-{pila_kib}", servidor=None) as e:
                p = e.arrancar(["/bin/sh", "-c", f'ulimit -s {pila_kib} && exec "$0"', binario],
                               entorno_extra={"LD_PRELOAD": herramienta("VELMOR_SIN_HILO")})
                self.comprobar_fallo(
                    e, p,
                    "unable to create thread with 8MiB stack: Resource temporarily unavailable",
                    con_mensaje=con_mensaje)

    def test_una_ventana_que_no_se_puede_crear_para_el_arranque(self):
        with velmor_e2e.Escenario(self.id(), servidor=None) as e:
            p = e.arrancar([herramienta("VELMOR_VENTANA_REPETIDA")])
            self.comprobar_fallo(
                e, p, "Failed to setup app: a window with the label `main` already exists")

    def test_una_carpeta_de_datos_que_no_puede_serlo(self):
        with velmor_e2e.Escenario(self.id(), servidor=None) as e:
            carpeta = os.path.join(e.entorno()["XDG_DATA_HOME"], IDENTIFICADOR)
            os.makedirs(os.path.dirname(carpeta), exist_ok=True)
            with open(carpeta, "w") as f:
                f.write("no soy una carpeta\n")
            self.comprobar_fallo(e, e.arrancar_velmor(),
                                 f"no se pudo abrir Velmor: {carpeta} is not a folder")

    def test_desde_una_terminal_o_sin_pantalla_no_hay_mensaje_ni_espera(self):
        for caso in ("terminal", "sin pantalla"):
            with self.subTest(caso), velmor_e2e.Escenario(f"{self.id()}-{caso}", servidor=None,
                                                          pantalla=caso != "sin pantalla") as e:
                carpeta = os.path.join(e.entorno()["XDG_DATA_HOME"], IDENTIFICADOR)
                os.makedirs(os.path.dirname(carpeta), exist_ok=True)
                with open(carpeta, "w") as f:
                    f.write("x")
                binario = os.environ.get("VELMOR_BINARIO") or self.skipTest("sin VELMOR_BINARIO")
                if caso == "terminal":
                    # script(1) gives the program a terminal for its three streams, and passes
                    # what it writes there on to its own standard output.
                    p = e.arrancar(["script", "-qefc", binario, "/dev/null"])
                    self.assertEqual(p.esperar_salida(), 101)
                    self.assertEqual(p.salida().replace("\r\n", "\n"),
                                     f"no se pudo abrir Velmor: {carpeta} is not a folder\n")
                    if e.x11:
                        self.assertEqual(e.ventanas_visibles(), [])
                else:
                    p = e.arrancar_velmor()
                    self.assertEqual(p.esperar_salida(), 101)
                    self.assertEqual(p.errores(), "no se pudo abrir Velmor: no graphical "
                                                  "display could be opened\n")


if __name__ == "__main__":
    unittest.main()
