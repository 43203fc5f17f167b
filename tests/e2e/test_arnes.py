"""Proves the end-to-end harness itself, before any behaviour of the program is judged by it:
that windows appear and can be found, measured, resized, typed into and closed; that WebKit
reaches the HTTPS stand-in under the application's real host name (and fails TLS without the
test authority, the negative control); that pages can report to the stand-in; that the
network can be brought "online"; that the recorder receives what GIO hands out; and that a
scenario leaves no process behind.

The window under test here is tests/e2e/herramientas/ventana_de_prueba.c (VELMOR_E2E_VENTANA),
a bare WebKitGTK window that prints its load events, so every check has an exact signal to
wait for.
"""

import http.client
import os
import socket
import ssl
import time
import unittest

import velmor_e2e

velmor_e2e.entrar()

from velmor_e2e import espacio, pantalla  # noqa: E402  (after entering the namespace)

PAGINA_DE_LA_APLICACION = ("<!doctype html><html><head><meta charset=utf-8>"
                           "<title>aplicacion</title>" + velmor_e2e.GUION_DE_INFORME +
                           "</head><body style='background:#2040a0'>app<script>"
                           "informar({cargada:location.href,ancho:innerWidth,alto:innerHeight})"
                           "</script></body></html>")

# The launch page's pattern: probe the application with an opaque fetch, then replace itself.
PAGINA_QUE_SONDEA = ("<!doctype html><title>sonda</title><script>"
                     "fetch('https://velmor.app/',{mode:'no-cors',cache:'no-store'})"
                     ".then(()=>location.replace('https://velmor.app/'),"
                     "e=>{document.title='fallo '+e})</script>")


def herramienta():
    ruta = os.environ.get("VELMOR_E2E_VENTANA")
    if not ruta:
        raise unittest.SkipTest("VELMOR_E2E_VENTANA no está definido (CTest lo define)")
    return ruta


class Ventanas(unittest.TestCase):
    def test_aparece_se_mide_se_redimensiona_y_se_cierra_con_una_tecla(self):
        with velmor_e2e.Escenario(self.id(), servidor=None) as e:
            p = e.arrancar([herramienta()])
            p.esperar_linea(r"^carga-terminada prueba://localhost/index\.html$")
            v = e.ventana("Prueba", pid=p.pid)
            self.assertEqual(v.titulo(), "Prueba")
            self.assertEqual(v.geometria().tamano, (1280, 840))
            self.assertEqual(v.tamano_minimo(), (420, 560))
            p.esperar_linea(r"^titulo-de-pagina 1280x840$")

            captura = e.esperar_color(640, 600, "1E7A3C", "ventana-de-prueba")
            self.assertEqual(pantalla.color_de_pixel(captura, 1500, 900), "000000")

            # There is no window manager: the client itself must hold its minimum size.
            v.redimensionar(300, 300)
            self.assertEqual(v.esperar_tamano(lambda t: t == (420, 560)), (420, 560))
            v.redimensionar(900, 700)
            self.assertEqual(v.esperar_tamano(lambda t: t == (900, 700)), (900, 700))
            p.esperar_linea(r"^titulo-de-pagina 900x700$")

            v.teclas("ctrl+w")
            p.esperar_linea(r"^cierre-pedido$")
            self.assertEqual(p.esperar_salida(), 0)
            self.assertEqual(e.ventanas_visibles(), [])

    def test_el_cierre_pedido_como_un_gestor_de_ventanas_cierra(self):
        # Bare: the WM_DELETE_WINDOW message itself. With openbox: a click on its frame's close
        # button, which makes openbox send that message.
        for gestor in (False, True):
            with self.subTest(gestor_de_ventanas=gestor), velmor_e2e.Escenario(
                    self.id(), servidor=None, gestor_de_ventanas=gestor) as e:
                p = e.arrancar([herramienta()])
                v = e.ventana("Prueba", pid=p.pid)
                p.esperar_linea(r"^carga-terminada ")
                self.assertEqual(v.geometria().tamano, (1280, 840))
                if gestor:
                    # openbox enforces the declared minimum before the client sees anything.
                    v.redimensionar(200, 200)
                    self.assertEqual(v.esperar_tamano(lambda t: t == (420, 560)), (420, 560))
                if gestor:
                    self.assertGreater(v.marco().alto, v.geometria().alto)
                    v.clic_en_cerrar_del_marco()
                else:
                    v.pedir_cierre()
                p.esperar_linea(r"^cierre-pedido$")
                self.assertEqual(p.esperar_salida(), 0)


class WebKitYElServidor(unittest.TestCase):
    def test_la_aplicacion_se_carga_desde_el_servidor_local_y_la_pagina_informa(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
            p = e.arrancar([herramienta(), "--url", velmor_e2e.DIRECCION_DE_LA_APLICACION])
            p.esperar_linea(r"^carga-terminada https://velmor\.app/$")
            peticion = e.esperar_peticion(ruta="/")
            self.assertTrue(peticion.es_navegacion, peticion)
            self.assertEqual(peticion.host, "velmor.app")
            informe = e.servidor.esperar_informe(lambda d: "cargada" in d)
            self.assertEqual(informe, {"cargada": "https://velmor.app/", "ancho": 1280,
                                       "alto": 840})
            self.assertEqual(e.servidor.fallos_tls(), [])

    def test_la_sonda_llega_antes_que_la_navegacion_y_se_distinguen(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
            guion = os.path.join(e.carpeta, "sonda.html")
            with open(guion, "w") as f:
                f.write(PAGINA_QUE_SONDEA)
            p = e.arrancar([herramienta(), "--pagina", guion])
            p.esperar_linea(r"^carga-terminada https://velmor\.app/$")
            sonda, navegacion = e.servidor.peticiones(ruta="/")[:2]
            self.assertEqual(sonda.acepta, "*/*")
            self.assertFalse(sonda.es_navegacion)
            self.assertTrue(navegacion.es_navegacion, navegacion)
            self.assertLess(sonda.tiempo, navegacion.tiempo)
            self.assertGreater(sonda.tiempo, p.inicio)

    def test_sin_la_autoridad_de_pruebas_webkit_rechaza_el_certificado(self):
        with velmor_e2e.Escenario(self.id(), autoridad=False) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
            p = e.arrancar([herramienta(), "--url", velmor_e2e.DIRECCION_DE_LA_APLICACION])
            # WebKit mostly reports the unknown authority ("tls-fallido ... 1", then a TLS
            # load error), but now and then, more often on a busy machine, the same rejection
            # surfaces as a cancelled load. Either way the client hung up during the handshake
            # and no request reached the server. WebKit then shows its own error page, whose
            # load events carry the same address.
            fallo = p.esperar_linea(r"^carga-fallida https://velmor\.app/ (\S+) (\d+) ")
            self.assertIn(fallo.groups(), {("g-tls-error-quark", "2"), ("g-io-error-quark", "19")})
            if fallo.group(1) == "g-tls-error-quark":
                self.assertRegex(p.salida(), r"(?m)^tls-fallido https://velmor\.app/ 1$")
            self.assertEqual(e.servidor.peticiones(), [])
            self.assertTrue(e.servidor.fallos_tls())

    def test_con_una_ruta_por_defecto_la_pagina_recibe_el_evento_online(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=velmor_e2e.GUION_DE_INFORME +
                            "<script>informar({enLinea:navigator.onLine});"
                            "addEventListener('online',()=>informar({evento:'online'}))"
                            "</script>")
            p = e.arrancar([herramienta(), "--url", velmor_e2e.DIRECCION_DE_LA_APLICACION])
            self.assertEqual(e.servidor.esperar_informe(lambda d: "enLinea" in d),
                             {"enLinea": False})
            p.esperar_linea(r"^carga-terminada ")
            e.red_con_salida(True)
            e.servidor.esperar_informe(lambda d: d.get("evento") == "online", tiempo=60)


class ElGrabador(unittest.TestCase):
    def test_gio_entrega_al_grabador_exactamente_lo_que_recibe(self):
        casos = [
            ("https://x.example/", 0),
            ("https://x.example/ruta?q=a%20b&r=%C3%B1#frag", 0),
            ("http://other.example:8080/p", 0),
            ("mailto:alguien@example.com?subject=Hola", 0),
            ("tel:+34600000000", 0),
        ]
        with velmor_e2e.Escenario(self.id(), servidor=None, pantalla=False) as e:
            for numero, (url, _) in enumerate(casos):
                with self.subTest(url=url):
                    p = e.arrancar(["gio", "open", url])
                    self.assertEqual(p.esperar_salida(), 0, p.errores())
                    self.assertEqual(e.grabador.esperar_urls(numero + 1)[numero], url)
            self.assertEqual(e.grabador.urls_en_calma(), [u for u, _ in casos])
            self.assertTrue(all(len(l["argv"]) == 1 for l in e.grabador.lanzamientos()))

    def test_un_esquema_sin_manejador_falla_y_no_llega_nada(self):
        with velmor_e2e.Escenario(self.id(), servidor=None, pantalla=False,
                                  esquemas=("https",)) as e:
            p = e.arrancar(["gio", "open", "mailto:alguien@example.com"])
            self.assertNotEqual(p.esperar_salida(), 0)
            self.assertIn("not supported", p.errores())
            self.assertEqual(e.grabador.urls_en_calma(calma=1.0), [])


class ElServidor(unittest.TestCase):
    """The stand-in's own behaviour, checked with Python's HTTPS client against the test
    authority, so that a failing product test can trust what the server recorded."""

    def _cliente(self, e, host="velmor.app"):
        contexto = ssl.create_default_context(cafile=e.certificados.autoridad)
        return http.client.HTTPSConnection(host, 443, context=contexto, timeout=10)

    def test_rutas_cabeceras_redirecciones_e_informes(self):
        with velmor_e2e.Escenario(self.id(), pantalla=False) as e:
            s = e.servidor
            s.ruta("/", cuerpo="general")
            s.ruta("/", cuerpo="de other", host="other.example")
            s.ruta("/galleta", cabeceras=[("Set-Cookie", "a=1; Secure"),
                                          ("Set-Cookie", "b=2; HttpOnly")])
            s.ruta("/adjunto", cuerpo=b"PDF", tipo="application/pdf",
                   cabeceras={"Content-Disposition": 'attachment; filename="x.pdf"'})
            s.redireccion("/salir", "https://other.example/", estado=301)
            s.ruta("/error", estado=503, cuerpo="caido")
            s.ruta("/error", estado=200, cuerpo="la más nueva gana")
            casos = [
                # host, method, path, status, body, headers expected
                ("velmor.app", "GET", "/", 200, b"general", {}),
                ("other.example", "GET", "/", 200, b"de other", {}),
                ("velmor.app", "GET", "/galleta", 200, b"",
                 {"Set-Cookie": ["a=1; Secure", "b=2; HttpOnly"]}),
                ("velmor.app", "GET", "/adjunto", 200, b"PDF",
                 {"Content-Type": ["application/pdf"],
                  "Content-Disposition": ['attachment; filename="x.pdf"']}),
                ("velmor.app", "GET", "/salir", 301, b"",
                 {"Location": ["https://other.example/"]}),
                ("velmor.app", "GET", "/error", 200, "la más nueva gana".encode(), {}),
                ("velmor.app", "GET", "/nada", 404, None, {}),
                ("velmor.app", "HEAD", "/", 200, b"", {"Content-Length": ["7"]}),
            ]
            for host, metodo, ruta, estado, cuerpo, cabeceras in casos:
                with self.subTest(host=host, metodo=metodo, ruta=ruta):
                    c = self._cliente(e, host)
                    c.request(metodo, ruta, headers={"Accept": "text/html"})
                    r = c.getresponse()
                    leido = r.read()
                    self.assertEqual(r.status, estado)
                    if cuerpo is not None:
                        self.assertEqual(leido, cuerpo)
                    for nombre, valores in cabeceras.items():
                        self.assertEqual(r.headers.get_all(nombre), valores)
                    c.close()
            self.assertEqual([(p.host, p.metodo, p.ruta) for p in s.peticiones()],
                             [(h, m, r) for h, m, r, *_ in casos])
            self.assertTrue(all(p.es_navegacion for p in s.peticiones()))

            c = self._cliente(e)
            c.request("OPTIONS", "/informe", headers={"Origin": "velmor://localhost",
                                                      "Access-Control-Request-Headers": "x"})
            r = c.getresponse()
            r.read()
            self.assertEqual(r.status, 204)
            self.assertEqual(r.headers["Access-Control-Allow-Origin"], "velmor://localhost")
            c.request("POST", "/informe", body=b'{"visto": [1, 2]}',
                      headers={"Origin": "velmor://localhost"})
            c.getresponse().read()
            c.request("GET", "/informe?clave=valor&otra=1")
            c.getresponse().read()
            c.request("POST", "/informe", body=b"texto suelto")
            c.getresponse().read()
            self.assertEqual([i.datos for i in s.informes()],
                             [{"visto": [1, 2]}, {"clave": "valor", "otra": "1"}, "texto suelto"])
            self.assertEqual(s.informes()[0].origen, "velmor://localhost")
            c.close()

    def test_arranque_tardio_parada_silencio_y_respuesta_que_no_llega(self):
        with velmor_e2e.Escenario(self.id(), servidor="parado", pantalla=False) as e:
            s = e.servidor
            with self.assertRaises(ConnectionRefusedError):
                socket.create_connection(("velmor.app", 443), timeout=5)
            s.arrancar()
            s.ruta("/", cuerpo="hola")
            s.ruta("/colgada", sin_respuesta=True)
            self.assertEqual(self._pedir(e, "/"), b"hola")

            antes = time.monotonic()
            with self.assertRaises(TimeoutError):
                self._pedir(e, "/colgada", espera=2)
            self.assertGreaterEqual(time.monotonic() - antes, 1.5)
            self.assertEqual(s.peticiones()[-1].ruta, "/colgada")

            s.mudo(True)
            conexiones = len(s.conexiones())
            with self.assertRaises(TimeoutError):
                self._pedir(e, "/", espera=2)
            self.assertEqual(len(s.conexiones()), conexiones + 1)
            self.assertEqual(s.peticiones()[-1].ruta, "/colgada")
            s.mudo(False)

            s.parar()
            with self.assertRaises(ConnectionRefusedError):
                socket.create_connection(("velmor.app", 443), timeout=5)
            s.arrancar()
            self.assertEqual(self._pedir(e, "/"), b"hola")

    def _pedir(self, e, ruta, espera=10):
        c = self._cliente(e)
        c.timeout = espera
        try:
            c.request("GET", ruta)
            return c.getresponse().read()
        finally:
            c.close()


class LaLimpieza(unittest.TestCase):
    def test_un_escenario_no_deja_procesos_ni_montajes(self):
        with open("/etc/hosts") as f:
            hosts_de_antes = f.read()
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
            p = e.arrancar([herramienta(), "--url", velmor_e2e.DIRECCION_DE_LA_APLICACION])
            p.esperar_linea(r"^carga-terminada https://velmor\.app/$")
            with open("/etc/hosts") as f:
                self.assertIn("127.0.0.1 velmor.app", f.read())
            nombres = {_nombre(pid) for pid in p.descendientes()}
            self.assertTrue({"WebKitWebProces", "WebKitNetworkP"} & nombres, nombres)
            # Left running on purpose: the scenario has to end it.
        self.assertEqual(espacio.procesos_ajenos(), [])
        with open("/etc/hosts") as f:
            self.assertEqual(f.read(), hosts_de_antes)
        self.assertFalse(os.path.exists(e.carpeta))


def _nombre(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


if __name__ == "__main__":
    unittest.main()
