"""The content-security policy the program sends with its own pages, as WebKit enforces it.

The page is a test page of tests/e2e/paginas served through the program's real handler by
velmor_de_prueba (the shipped start-up with a test table), so it gets exactly the header the
launch page gets: its own inline script runs through its digest, and nothing else does.
"""

import unittest

import velmor_e2e

velmor_e2e.entrar()


def rutas_de_la_prueba(e):
    e.servidor.ruta("/permitido", cuerpo="", tipo="text/plain")
    e.servidor.ruta("/imagen.svg", cuerpo="<svg xmlns='http://www.w3.org/2000/svg'/>",
                    tipo="image/svg+xml")


class Politica(unittest.TestCase):
    def test_webkit_aplica_la_politica_de_las_paginas_propias(self):
        with velmor_e2e.Escenario(self.id()) as e:
            rutas_de_la_prueba(e)
            e.arrancar_de_prueba("politica.html")
            informe = e.servidor.esperar_informe()
            # connect-src names only the web application's origin: not even the page's own.
            self.assertEqual(informe["propio"], "bloqueado")
            self.assertEqual(informe["aplicacion"], "permitido")
            e.esperar_peticion(ruta="/permitido")
            # Inline code runs only through the digest of the page's own script.
            self.assertFalse(informe["sin_digest"])
            self.assertFalse(informe["manejador_en_linea"])
            # img-src 'self': the private origin's image loads, the application's never asked.
            self.assertTrue(informe["imagen_propia"])
            self.assertFalse(informe["imagen_de_fuera"])
            self.assertEqual(e.servidor.peticiones(ruta="/imagen.svg"), [])
            self.assertTrue(informe["prototipo_ampliable"])
            self.assertTrue(informe["contexto_seguro"])
            # Each refusal above was the policy's doing (CSP 3 names the script directive by
            # what it guards: an element or an attribute).
            self.assertCountEqual(informe["violaciones"], [
                "connect-src velmor://localhost/index.html", "script-src-elem inline",
                "script-src-attr inline", "img-src https://velmor.app/imagen.svg"])


if __name__ == "__main__":
    unittest.main()
