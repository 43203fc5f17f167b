"""Start-up failures that a working system never produces, made on purpose: the start-up thread
cannot be created, and the window cannot be created. Each must end with its one message on
stderr and status 101, and leave no window behind. Under Wayland too, where WebKit's child
processes would otherwise add their own lines to stderr.
"""

import os
import unittest

import velmor_e2e

velmor_e2e.entrar()


def herramienta(variable):
    ruta = os.environ.get(variable)
    if not ruta:
        raise unittest.SkipTest(f"{variable} no está definido (CTest lo define)")
    return ruta


class FallosDeArranque(unittest.TestCase):
    def comprobar_fallo(self, e, proceso, mensaje):
        self.assertEqual(proceso.esperar_salida(), 101)
        self.assertEqual(proceso.errores(), mensaje + "\n")
        self.assertEqual(proceso.salida(), "")
        self.assertEqual(e.grabador.urls(), [])
        if e.x11:
            self.assertEqual(e.ventanas_visibles(), [])

    def test_sin_hilo_de_arranque_no_hay_ventana(self):
        with velmor_e2e.Escenario(self.id(), servidor=None) as e:
            p = e.arrancar_velmor(entorno_extra={"LD_PRELOAD": herramienta("VELMOR_SIN_HILO")})
            self.comprobar_fallo(
                e, p, "unable to create thread with 8MiB stack: Resource temporarily unavailable")

    def test_una_ventana_que_no_se_puede_crear_para_el_arranque(self):
        with velmor_e2e.Escenario(self.id(), servidor=None) as e:
            p = e.arrancar([herramienta("VELMOR_VENTANA_REPETIDA")])
            self.comprobar_fallo(
                e, p, "Failed to setup app: a window with the label `main` already exists")


if __name__ == "__main__":
    unittest.main()
