"""The window always finds its way back to the web application, with the real program and the
real WebKitGTK: a network that dies after the hand-over, a front door that moved, addresses no
one serves, a page whose web process keeps dying, and data folders that are not usable.

What the window shows of its own (the notices, the stopped screen) is GTK, not a page: it is
watched on screen, by the launch page's colours.
"""

import http.server
import os
import signal
import socketserver
import subprocess
import threading
import time
import unittest

import velmor_e2e
from velmor_e2e import accesibilidad

velmor_e2e.entrar()

from test_escritorio_contenido import procesos_web, procesos_web_asentados, teclado  # noqa: E402
from velmor_e2e.grabador import ESQUEMAS_POR_DEFECTO  # noqa: E402
from test_pagina_de_inicio import (CLARO, PAGINA_DE_LA_APLICACION, Lanzamiento,  # noqa: E402
                                   caja_de_color, histograma)

IDENTIFICADOR = "app.velmor.escritorio"
# The notices over the page: the launch page's text colour as their background.
COLOR_DEL_AVISO = CLARO["texto"]


def pagina(cuerpo, titulo="aplicación"):
    return ("<!doctype html><html><head><meta charset=utf-8><title>" + titulo + "</title>" +
            velmor_e2e.GUION_DE_INFORME + "</head><body style='margin:0'>" + cuerpo +
            "</body></html>")


def carpeta_de_datos(e):
    return os.path.join(e.entorno()["XDG_DATA_HOME"], IDENTIFICADOR)


class Vuelta(Lanzamiento):
    def test_la_red_cae_tras_la_entrega_y_la_ventana_vuelve_sola(self):
        # The application moves within itself; that request dies unanswered and the network
        # with it. The window goes back to the launch page (no WebKit error page), which says
        # so and hands over again once the service is back. History never returns to the load
        # that failed.
        # Cut before the answer, and after the page had begun to arrive.
        for cortar in (True, 2000):
            with self.subTest(cortar=cortar):
                self.caida_tras_la_entrega(cortar)

    def caida_tras_la_entrega(self, cortar):
        with velmor_e2e.Escenario(f"{self.id()}-{cortar}") as e:
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION.replace(
                "</body>", "<script>if (history.length == 1) setTimeout(() => "
                "location.href = '/citas', 300); else setTimeout(() => { history.back(); "
                "setTimeout(() => informar({tras_volver: location.href}), 1500); }, 500);"
                "</script></body>"))
            def y_la_red_se_va(peticion):
                e.servidor.portazo(True)
                return velmor_e2e.Respuesta(
                    cuerpo=pagina("<p>citas</p>" + "<!-- relleno -->" * 400).encode())
            e.servidor.ruta("/citas", cortar=cortar, manejador=y_la_red_se_va)
            e.arrancar_velmor()
            vista = self.vista(e)
            self.esperar_la_aplicacion(e)
            e.esperar_peticion(ruta="/citas")
            self.esperar_estado(e, vista, "sin-red", "sin-red-tras-la-caida")

            marca = len(e.servidor.informes())
            e.servidor.portazo(False)
            self.pulsar_el_boton(e, vista, "antes-de-pulsar")
            informe = e.servidor.esperar_informe(lambda d: "cargada" in d, desde=marca, tiempo=40)
            self.assertEqual(informe["cargada"], velmor_e2e.DIRECCION_DE_LA_APLICACION)
            # Back from there is the application's first page, not the load that failed.
            self.assertEqual(e.servidor.esperar_informe(lambda d: "tras_volver" in d),
                             {"tras_volver": velmor_e2e.DIRECCION_DE_LA_APLICACION})
            self.assertEqual(len(e.servidor.peticiones(ruta="/citas")), 1, e.servidor.resumen())
            self.assertEqual(e.grabador.urls_en_calma(), [])

    def test_una_entrega_que_falla_no_deja_la_pagina_de_inicio_en_la_historia(self):
        # The probe is answered and the hand-over's own load is cut: the launch page comes back
        # in its own place (WebKit takes a load of the current address as a replacement), so
        # once the application is in, there is still nothing behind it.
        with velmor_e2e.Escenario(self.id()) as e:
            navegaciones = []

            def la_primera_se_corta(peticion):
                if peticion.es_navegacion:
                    navegaciones.append(peticion)
                    if len(navegaciones) == 1:
                        # Cut, and nobody answers for a moment, so that the network library's
                        # own retry fails too.
                        e.servidor.portazo(True)
                        threading.Timer(3, e.servidor.portazo, (False,)).start()
                        e.servidor.cortar_conexiones()
                return velmor_e2e.Respuesta(cuerpo=PAGINA_DE_LA_APLICACION.replace(
                    "</body>", "<script>setTimeout(() => { history.back(); setTimeout(() => "
                    "informar({tras_volver: location.href}), 1500); }, 500);</script></body>"
                ).encode())
            e.servidor.ruta("/", manejador=la_primera_se_corta)
            e.arrancar_velmor()
            self.assertEqual(self.esperar_la_aplicacion(e)["historia"], 1)
            self.assertEqual(e.servidor.esperar_informe(lambda d: "tras_volver" in d),
                             {"tras_volver": velmor_e2e.DIRECCION_DE_LA_APLICACION})
            self.assertEqual(len(navegaciones), 2, e.servidor.resumen())
            # The launch page came back and probed again before the second hand-over.
            sondas = [p for p in e.servidor.peticiones(ruta="/") if not p.es_navegacion]
            self.assertGreaterEqual(len(sondas), 2, e.servidor.resumen())

    def test_sin_nombre_o_con_un_certificado_que_no_vale_tambien_se_vuelve(self):
        # An inside host whose name does not resolve, and one whose certificate does not name
        # it: neither is ever shown, the certificate is never accepted, and the launch page
        # takes the window back to the application.
        for host, con_nombre in (("sin-certificado.velmor.app", True),
                                 ("sin-nombre.velmor.app", False)):
            with self.subTest(host=host), velmor_e2e.Escenario(self.id() + "-" + host) as e:
                if con_nombre:
                    with open(os.path.join(e.carpeta, "hosts"), "a") as f:
                        f.write(f"127.0.0.1 {host}\n")
                e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION.replace(
                    "</body>", "<script>if (history.length == 1) setTimeout(() => "
                    f"location.href = 'https://{host}/', 300);</script></body>"))
                e.arrancar_velmor()
                self.esperar_la_aplicacion(e)
                marca = len(e.servidor.informes())
                informe = e.servidor.esperar_informe(lambda d: "cargada" in d, desde=marca,
                                                     tiempo=40)
                self.assertEqual(informe["cargada"], velmor_e2e.DIRECCION_DE_LA_APLICACION)
                sondas = [p for p in e.servidor.peticiones(ruta="/") if not p.es_navegacion]
                self.assertEqual(len(sondas), 2, e.servidor.resumen())
                self.assertEqual(e.servidor.peticiones(host=host), [])
                if con_nombre:
                    self.assertTrue(e.servidor.fallos_tls())
                self.assertEqual(e.grabador.urls_en_calma(), [])

    def test_la_puerta_de_entrada_redirigida_a_otro_host_permitido_lleva_alli(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.redireccion("/", "https://www.velmor.app/", host="velmor.app")
            e.servidor.ruta("/", host="www.velmor.app", cuerpo=PAGINA_DE_LA_APLICACION)
            e.arrancar_velmor()
            informe = e.servidor.esperar_informe(lambda d: "cargada" in d, tiempo=40)
            self.assertEqual(informe["cargada"], "https://www.velmor.app/")
            # One probe was enough: the first answer was the redirect.
            sondas = [p for p in e.servidor.peticiones(ruta="/", host="velmor.app")
                      if not p.es_navegacion]
            self.assertEqual(len(sondas), 1, e.servidor.resumen())
            self.assertEqual(e.grabador.urls_en_calma(), [])


class _Servicio(http.server.BaseHTTPRequestHandler):
    vistas = []

    def do_GET(self):
        _Servicio.vistas.append(self.path)
        cuerpo = b"<!doctype html><title>servicio local</title>un servicio local"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(cuerpo)))
        self.end_headers()
        self.wfile.write(cuerpo)

    def log_message(self, *argumentos):
        pass


class NadaLosSirve(unittest.TestCase):
    def test_el_host_http_privado_y_el_esquema_de_ficheros_no_entran(self):
        # A live plain-http service answers on the private host name: it is never loaded in
        # the window, only handed to the browser like any outside address. The local-file
        # scheme is neither shown nor handed out. The application keeps the window.
        servicio = socketserver.ThreadingTCPServer(("127.0.0.1", 8080), _Servicio)
        threading.Thread(target=servicio.serve_forever, daemon=True).start()
        try:
            # The recorder claims the local-file scheme too, so that a hand-out would be seen.
            esquemas = ESQUEMAS_POR_DEFECTO + ("velmor-fichero",)
            with velmor_e2e.Escenario(self.id(), hosts=("velmor.localhost",),
                                      esquemas=esquemas) as e:
                e.servidor.ruta("/", cuerpo=pagina("""<script>
const pasos = ['http://velmor.localhost:8080/', 'velmor-fichero://localhost/etc/passwd'];
const marco = document.createElement('iframe');
marco.src = 'http://velmor.localhost:8080/marco';
document.body.appendChild(marco);
let i = 0;
const siguiente = () => {
  if (i < pasos.length) { location.href = pasos[i++]; setTimeout(siguiente, 1000); }
  else informar({sigue: location.href});
};
setTimeout(siguiente, 500);
</script>"""))
                e.arrancar_velmor()
                informe = e.servidor.esperar_informe(lambda d: "sigue" in d, tiempo=40)
                self.assertEqual(informe["sigue"], velmor_e2e.DIRECCION_DE_LA_APLICACION)
                self.assertEqual(e.grabador.urls_en_calma(),
                                 ["http://velmor.localhost:8080/marco",
                                  "http://velmor.localhost:8080/"])
                self.assertEqual(_Servicio.vistas, [])
        finally:
            servicio.shutdown()
            servicio.server_close()


PAGINA_QUE_CUENTA = pagina("<script>informar({viva: performance.timeOrigin})</script>")


class BucleDeCaidas(Lanzamiento):
    def test_tras_tres_recargas_en_un_minuto_aviso_y_empezar_de_nuevo(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_QUE_CUENTA)
            velmor = e.arrancar_velmor()
            e.servidor.esperar_informe(lambda d: "viva" in d)
            vista = self.vista(e)
            for vez in range(4):
                antes = len(e.servidor.informes())
                web = procesos_web_asentados(velmor)
                self.assertTrue(web, "no WebKitWebProcess under the program")
                for pid in web:
                    os.kill(pid, signal.SIGKILL)
                if vez < 3:
                    e.servidor.esperar_informe(lambda d: "viva" in d, desde=antes, tiempo=40)
            # The fourth crash within the minute: the window stops and says so instead of the
            # web view, in the launch page's colours, and reloads nothing while it waits. A
            # reader hears it as an alert, its explanation as its description, with the
            # keyboard on its one button.
            arbol = accesibilidad.esperar_arbol(
                e, velmor.pid, lambda a: a.buscar(rol="alert", nombre="Velmor se ha detenido"),
                que="el aviso de la página detenida", tiempo=60)
            aviso = arbol.buscar(rol="alert", nombre="Velmor se ha detenido")
            self.assertEqual(aviso.descripcion, "La página se ha cerrado varias veces seguidas.",
                             aviso.texto())
            boton = aviso.buscar(nombre="Empezar de nuevo",
                                 condicion=lambda n: n.rol in ("push button", "button"))
            self.assertIsNotNone(boton, aviso.texto())
            self.assertIn("focused", boton.estados, aviso.texto())
            centro = (vista[0] + vista[2] // 2, vista[1] + 40)
            e.esperar_color(*centro, CLARO["pagina"], "detenido")
            ruta = e.captura("detenido")
            # The button is the accent colour below the middle (the icon above it has it too).
            mitad = vista[1] + vista[3] // 2
            boton = caja_de_color(ruta, CLARO["acento"],
                                  (vista[0], mitad, vista[2], vista[1] + vista[3] - mitad))
            self.assertIsNotNone(boton, "no button on the stopped notice")
            marca = len(e.servidor.informes())
            peticiones = e.servidor.marca()
            time.sleep(5)
            self.assertEqual(procesos_web(velmor), [])
            self.assertEqual(len(e.servidor.informes()), marca)
            self.assertEqual(e.servidor.marca(), peticiones, e.servidor.resumen())
            self.assertTrue(velmor.vivo())

            ventana = e.ventana("Velmor", pid=velmor.pid)
            g = ventana.geometria()
            x, y, ancho, alto = boton
            ventana.clic(x + ancho // 2 - g.x, y + alto // 2 - g.y)
            # From the launch page again: a probe, then the application.
            e.esperar_peticion(ruta="/", desde=peticiones, predicado=lambda p: not p.es_navegacion)
            e.servidor.esperar_informe(lambda d: "viva" in d, desde=marca, tiempo=40)
            self.assertTrue(procesos_web(velmor))


class CarpetasDeDatos(Lanzamiento):
    def test_una_carpeta_de_solo_lectura_avisa_y_la_pagina_funciona_en_memoria(self):
        with velmor_e2e.Escenario(self.id()) as e:
            carpeta = carpeta_de_datos(e)
            os.makedirs(carpeta)
            subprocess.run(["mount", "--bind", carpeta, carpeta], check=True)
            try:
                subprocess.run(["mount", "-o", "remount,bind,ro", carpeta], check=True)
                e.servidor.ruta("/", cabeceras=[("Set-Cookie", "sesion=1; Max-Age=600; Secure")],
                                cuerpo=PAGINA_DE_LA_APLICACION.replace("</body>", """<script>
const pedido = indexedDB.open('citas', 1);
pedido.onupgradeneeded = () => pedido.result.createObjectStore('c');
pedido.onsuccess = () => informar({indexeddb: 'abierta'});
pedido.onerror = () => informar({indexeddb: String(pedido.error)});
</script></body>"""))
                velmor = e.arrancar_velmor()
                self.assertEqual(e.servidor.esperar_informe(lambda d: "indexeddb" in d),
                                 {"indexeddb": "abierta"})
                # A reader hears the notice as an alert, its text as its description, and
                # finds its one button by the word on it.
                arbol = accesibilidad.esperar_arbol(
                    e, velmor.pid, lambda a: a.buscar(rol="alert", nombre="Aviso"),
                    que="el aviso de los datos en memoria")
                aviso = arbol.buscar(rol="alert", nombre="Aviso")
                self.assertIn(aviso.descripcion, [n.nombre for n in aviso.todos(rol="label")],
                              aviso.texto())
                self.assertIsNotNone(aviso.buscar(nombre="Entendido", condicion=lambda n: n.rol
                                                  in ("push button", "button")),
                                     aviso.texto())
                if e.x11:
                    vista = self.vista(e)
                    self.assertTrue(self.esperar_aviso(e, vista, "aviso-en-memoria"))
                    # Its one button puts it away for good, and the page is whole again.
                    franja = (vista[0], vista[1], vista[2], 120)
                    x, y, ancho, alto = caja_de_color(e.captura("aviso-en-memoria"),
                                                      CLARO["acento"], franja)
                    ventana = e.ventana("Velmor", pid=velmor.pid)
                    g = ventana.geometria()
                    ventana.clic(x + ancho // 2 - g.x, y + alto // 2 - g.y)
                    velmor_e2e.esperar_hasta(
                        lambda: histograma(e.captura("sin-aviso"),
                                           franja).get(COLOR_DEL_AVISO, 0) == 0,
                        20, intervalo=0.3, que="que el aviso se vaya")
                self.assertEqual(os.listdir(carpeta), [])
                self.assertTrue(velmor.vivo())
            finally:
                subprocess.run(["umount", "-l", carpeta], check=False)

    def test_una_base_de_galletas_danada_se_aparta_y_la_nueva_se_conserva(self):
        with velmor_e2e.Escenario(self.id()) as e:
            carpeta = carpeta_de_datos(e)
            os.makedirs(carpeta)
            basura = os.urandom(4096)
            with open(os.path.join(carpeta, "cookies.sqlite"), "wb") as f:
                f.write(basura)
            e.servidor.ruta("/", cuerpo=pagina("<script>informar({cookie: true})</script>"),
                            cabeceras=[("Set-Cookie",
                                        "sesion=abc123; Max-Age=86400; Path=/; Secure; HttpOnly")])
            primera = e.arrancar_velmor()
            e.servidor.esperar_informe(lambda d: "cookie" in d, tiempo=60)
            with open(os.path.join(carpeta, "cookies.sqlite.danado"), "rb") as f:
                self.assertEqual(f.read(), basura)
            time.sleep(1)
            if e.x11:
                vista = self.vista(e)
                self.assertTrue(self.esperar_aviso(e, vista, "aviso-de-galletas"))
                teclado(e, e.ventana("Velmor", pid=primera.pid), "ctrl+q")
            else:
                primera.senal(signal.SIGTERM)  # the session's Quit
            self.assertEqual(primera.esperar_salida(), 0)

            marca = e.servidor.marca()
            segunda = e.arrancar_velmor()
            carga = e.servidor.esperar_peticion(ruta="/", desde=marca,
                                                predicado=lambda p: p.es_navegacion, tiempo=60)
            self.assertIn("sesion=abc123", carga.cabecera("Cookie", ""))
            # A sound database is left where it is: nothing more was moved aside.
            self.assertEqual(sorted(n for n in os.listdir(carpeta) if ".danado" in n),
                             ["cookies.sqlite.danado"])
            self.assertTrue(segunda.vivo())

    def esperar_aviso(self, e, vista, nombre):
        """Waits for the notice over the top of the page: a band of its colour."""
        franja = (vista[0], vista[1], vista[2], 120)
        return velmor_e2e.esperar_hasta(
            lambda: histograma(e.captura(nombre), franja).get(COLOR_DEL_AVISO, 0) > 20000,
            30, intervalo=0.3, que="el aviso sobre la página")


if __name__ == "__main__":
    unittest.main()
