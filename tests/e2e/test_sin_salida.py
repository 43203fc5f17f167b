"""No answer of the front door and no page of the service leaves the window where only quitting
helps, with the real program and the real WebKitGTK: a hand-over to nothing the window can
show or to an address outside, a probe sent outside, the service's own error pages, pages that
stop arriving, the reload and back keys, and a web process killed while it is being started
again.

The launch page's state is read on screen under X11 (its colours); under Wayland the requests
at the stand-in tell the same story: the launch page probes again only after its own wait.
"""

import os
import signal
import time
import unittest

import velmor_e2e

velmor_e2e.entrar()

from test_escritorio_contenido import procesos_web, procesos_web_asentados  # noqa: E402
from test_pagina_de_inicio import Lanzamiento, PAGINA_DE_LA_APLICACION  # noqa: E402

APLICACION = velmor_e2e.DIRECCION_DE_LA_APLICACION


def es_sonda(peticion):
    return peticion.camino == "/" and not peticion.es_navegacion


class Mientras:
    """A switch a route reads: the route answers while it is on."""

    def __init__(self):
        self.encendido = True

    def __call__(self, peticion):
        return self.encendido


class Entrega(Lanzamiento):
    def comprobar_sin_salida(self, e, vista, carga, nombre):
        """After the hand-over at `carga` led nowhere: the launch page is back and offline,
        and it waits its own turn before it probes again."""
        if e.x11:
            self.esperar_estado(e, vista, "sin-red", nombre)
        sonda = self.esperar_sonda(e, desde=carga.numero + 1)
        # Not at once: trying again at once would only lead to the same place.
        self.assertGreater(sonda.tiempo - carga.tiempo, 5, e.servidor.resumen())
        return sonda

    def entrar_al_fin(self, e, desde):
        informe = e.servidor.esperar_informe(lambda d: "cargada" in d, desde=desde, tiempo=40)
        self.assertEqual(informe["cargada"], APLICACION)
        # Nothing of the launch page is left behind the application.
        self.assertEqual(informe["historia"], 1)

    def test_una_puerta_sin_nada_que_mostrar_vuelve_a_la_pagina_de_inicio(self):
        casos = {
            "sin-contenido": dict(estado=204),
            "octet-stream": dict(cuerpo=b"\0\1\2" * 100, tipo="application/octet-stream"),
            "descarga": dict(cuerpo=b"PK\3\4" * 100, tipo="application/zip",
                             cabeceras=[("Content-Disposition", "attachment; filename=x.zip")]),
        }
        for nombre, respuesta in casos.items():
            with self.subTest(nombre), velmor_e2e.Escenario(f"{self.id()}-{nombre}") as e:
                e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
                nada = Mientras()
                e.servidor.ruta("/", cuando=lambda p: p.es_navegacion and nada(p), **respuesta)
                e.arrancar_velmor()
                vista = self.vista(e) if e.x11 else None
                carga = e.esperar_peticion(ruta="/", predicado=lambda p: p.es_navegacion)
                sonda = self.comprobar_sin_salida(e, vista, carga, nombre)
                # Once the service serves its application, the next hand-over gets there.
                nada.encendido = False
                marca = len(e.servidor.informes())
                self.entrar_al_fin(e, marca)
                navegaciones = [p for p in e.servidor.peticiones(ruta="/") if p.es_navegacion]
                self.assertLessEqual(len(navegaciones), 3, e.servidor.resumen())
                self.assertGreater(navegaciones[1].tiempo, sonda.tiempo)
                self.assertEqual(e.grabador.urls_en_calma(), [])

    def test_una_puerta_redirigida_fuera_sale_una_vez_y_vuelve(self):
        for destino in ("https://other.example/estado", "http://velmor.app/"):
            with self.subTest(destino), velmor_e2e.Escenario(f"{self.id()}-{destino}") as e:
                e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
                fuera = Mientras()
                e.servidor.ruta("/", estado=302, tipo="text/plain",
                                cabeceras=[("Location", destino)],
                                cuando=lambda p: p.es_navegacion and fuera(p))
                e.arrancar_velmor()
                vista = self.vista(e) if e.x11 else None
                carga = e.esperar_peticion(ruta="/", predicado=lambda p: p.es_navegacion)
                self.assertEqual(e.grabador.esperar_urls(1), [destino])
                # The service stops sending its visitors away before the launch page's retry.
                fuera.encendido = False
                self.comprobar_sin_salida(e, vista, carga, "sin-salida")
                self.entrar_al_fin(e, 0)
                # One attempt, one hand-out.
                self.assertEqual(e.grabador.urls_en_calma(), [destino])

    def test_una_sonda_redirigida_fuera_es_no_poder_entrar(self):
        # The service sends every request elsewhere: the launch page says it cannot get in and
        # keeps trying, without handing the window over nor anything out; it gets in once the
        # service answers again. A redirect within the hosts the window shows still leads in
        # (test_sin_callejones).
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
            fuera = Mientras()
            e.servidor.ruta("/", estado=302, tipo="text/plain",
                            cabeceras=[("Location", "https://other.example/estado")],
                            cuando=fuera)
            e.servidor.ruta("/estado", host="other.example", cuerpo="en mantenimiento")
            e.arrancar_velmor()
            primera = self.esperar_sonda(e)
            if e.x11:
                self.esperar_estado(e, self.vista(e), "sin-red", "sin-red")
            segunda = self.esperar_sonda(e, desde=primera.numero + 1)
            self.assertGreater(segunda.tiempo - primera.tiempo, 5)
            self.assertEqual([p for p in e.servidor.peticiones(ruta="/") if p.es_navegacion], [],
                             e.servidor.resumen())
            fuera.encendido = False
            self.entrar_al_fin(e, 0)
            self.assertEqual(e.grabador.urls_en_calma(), [])


PAGINA_DE_ERROR = ("<!doctype html><html><head><meta charset=utf-8><title>502</title>" +
                   velmor_e2e.GUION_DE_INFORME + "</head><body><h1>Bad gateway</h1><script>"
                   "informar({error: location.href})</script></body></html>")


class ErroresDelServicio(Lanzamiento):
    def test_una_pagina_502_se_vuelve_la_aplicacion_sola(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
            caido = Mientras()
            e.servidor.ruta("/", estado=502, cuerpo=PAGINA_DE_ERROR,
                            cuando=lambda p: p.es_navegacion and caido(p))
            e.arrancar_velmor()
            # The service's page is shown as it came, and is left alone for a while.
            e.servidor.esperar_informe(lambda d: "error" in d)
            primera = e.esperar_peticion(ruta="/", predicado=lambda p: p.es_navegacion)
            caido.encendido = False
            self.entrar_al_fin(e, primera)

    @velmor_e2e.solo_x11
    def test_una_pagina_502_que_el_usuario_toca_se_queda_como_esta(self):
        # Someone is reading it, or about to go elsewhere: the window no longer loads it again
        # by itself.
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
            e.servidor.ruta("/", estado=502, cuerpo=PAGINA_DE_ERROR,
                            cuando=lambda p: p.es_navegacion)
            velmor = e.arrancar_velmor()
            e.servidor.esperar_informe(lambda d: "error" in d)
            ventana = e.ventana("Velmor", pid=velmor.pid)
            g = ventana.geometria()
            ventana.clic(g.ancho // 2, g.alto // 2)
            desde = e.servidor.marca()
            time.sleep(15)
            self.assertEqual([p for p in e.servidor.peticiones(desde=desde) if p.es_navegacion],
                             [], e.servidor.resumen())

    def entrar_al_fin(self, e, primera):
        informe = e.servidor.esperar_informe(lambda d: "cargada" in d, tiempo=40)
        self.assertEqual(informe, {"cargada": APLICACION, "historia": 1})
        navegaciones = [p for p in e.servidor.peticiones(ruta="/") if p.es_navegacion]
        self.assertEqual(len(navegaciones), 2, e.servidor.resumen())
        self.assertGreater(navegaciones[1].tiempo - primera.tiempo, 5)
        # Loaded again in place: no launch page, no probe in between.
        self.assertEqual(len([p for p in e.servidor.peticiones() if es_sonda(p)]), 1)


class Estancadas(Lanzamiento):
    def test_una_pagina_que_deja_de_llegar_vuelve_por_la_pagina_de_inicio(self):
        # The hand-over's page: no byte of an answer, a body that stops arriving, and an
        # HTTP/1.0 body cut before its length.
        casos = {
            "sin-respuesta": dict(sin_respuesta=True),
            "a-medias": dict(estancar=300),
            "cortada-http-1.0": dict(http10=True, cortar=300),
        }
        cuerpo = PAGINA_DE_LA_APLICACION.replace("</body>", "<!-- relleno -->" * 300 + "</body>")
        for nombre, como in casos.items():
            with self.subTest(nombre), velmor_e2e.Escenario(f"{self.id()}-{nombre}") as e:
                e.servidor.ruta("/", cuerpo=cuerpo)
                primera = Mientras()

                def solo_la_primera(p):
                    if p.es_navegacion and primera.encendido:
                        primera.encendido = False
                        return True
                    return False
                e.servidor.ruta("/", cuerpo=cuerpo, cuando=solo_la_primera, **como)
                e.arrancar_velmor()
                carga = e.esperar_peticion(ruta="/", predicado=lambda p: p.es_navegacion)
                informe = e.servidor.esperar_informe(lambda d: "cargada" in d, tiempo=60)
                self.assertEqual(informe, {"cargada": APLICACION, "historia": 1})
                # The launch page came back and probed before the second hand-over.
                sondas = [p for p in e.servidor.peticiones(desde=carga.numero) if es_sonda(p)]
                self.assertTrue(sondas, e.servidor.resumen())
                self.assertEqual(e.grabador.urls_en_calma(), [])


    def test_una_imagen_que_no_llega_no_saca_a_la_pagina(self):
        # Once the document has arrived, what it loads besides is its own affair: a picture
        # that never comes does not send the window back.
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION.replace(
                "</body>", "<img src='/lenta.png'></body>"))
            e.servidor.ruta("/lenta.png", sin_respuesta=True)
            e.arrancar_velmor()
            e.servidor.esperar_informe(lambda d: "cargada" in d)
            e.esperar_peticion(ruta="/lenta.png")
            desde = e.servidor.marca()
            time.sleep(20)
            self.assertEqual([p for p in e.servidor.peticiones(desde=desde) if p.camino == "/"],
                             [], e.servidor.resumen())


def pagina_que_informa(nombre):
    """A page that reports where it is each time it is shown, from the page cache too."""
    return ("<!doctype html><html><head><meta charset=utf-8><title>" + nombre + "</title>" +
            velmor_e2e.GUION_DE_INFORME + "</head><body><h1>" + nombre + "</h1><script>"
            "addEventListener('pageshow', () => informar({en: location.pathname}));"
            "</script></body></html>")


class Teclas(Lanzamiento):
    def pulsar(self, e, ventana, teclas):
        ventana.enfocar()
        time.sleep(0.3)
        e.pantalla.ejecutar("xdotool", "key", teclas)

    def esperar_en(self, e, camino, desde):
        return e.servidor.esperar_informe(lambda d: d.get("en") == camino, desde=desde)

    @velmor_e2e.solo_x11
    def test_recargar_y_volver_atras_sin_llegar_a_la_pagina_de_inicio(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=pagina_que_informa("portada").replace(
                "</script>", "if (history.length == 1) setTimeout(() => location.href = "
                "'/citas', 500);</script>"))
            e.servidor.ruta("/citas", cuerpo=pagina_que_informa("citas"),
                            cabeceras=[("Cache-Control", "max-age=600")])
            velmor = e.arrancar_velmor()
            self.esperar_en(e, "/citas", 0)
            ventana = e.ventana("Velmor", pid=velmor.pid)
            # Each reload key loads the page again from the service: the stand-in sees it.
            for teclas in ("F5", "ctrl+r", "ctrl+shift+r"):
                marca = len(e.servidor.informes())
                desde = e.servidor.marca()
                self.pulsar(e, ventana, teclas)
                self.esperar_en(e, "/citas", marca)
                peticion = e.esperar_peticion(ruta="/citas", desde=desde)
                if teclas == "ctrl+shift+r":
                    self.assertEqual(peticion.cabecera("Cache-Control"), "no-cache", teclas)
            # Back to the application's first page, and no further: the launch page is not
            # behind it.
            marca = len(e.servidor.informes())
            self.pulsar(e, ventana, "alt+Left")
            self.esperar_en(e, "/", marca)
            marca = len(e.servidor.informes())
            desde = e.servidor.marca()
            self.pulsar(e, ventana, "alt+Left")
            # The mouse's back button is the same.
            g = ventana.geometria()
            ventana.clic(g.ancho // 2, g.alto // 2, boton=8)
            time.sleep(2)
            self.assertEqual([p for p in e.servidor.peticiones(desde=desde) if es_sonda(p)], [])
            self.pulsar(e, ventana, "alt+Right")
            self.esperar_en(e, "/citas", marca)
            marca = len(e.servidor.informes())
            ventana.clic(g.ancho // 2, g.alto // 2, boton=8)
            self.esperar_en(e, "/", marca)

            # A reload that finds no service takes the way of any failed load: the launch
            # page, then the application once the service is back.
            e.servidor.parar()
            self.pulsar(e, ventana, "F5")
            self.esperar_estado(e, self.vista(e), "sin-red", "recarga-sin-servicio")
            marca = len(e.servidor.informes())
            e.servidor.arrancar()
            self.esperar_en(e, "/", marca)
            self.assertTrue(velmor.vivo())


PAGINA_QUE_CUENTA = ("<!doctype html><html><head><meta charset=utf-8><title>aplicación</title>" +
                     velmor_e2e.GUION_DE_INFORME + "</head><body><script>"
                     "informar({viva: performance.timeOrigin})</script></body></html>")


class Relanzamiento(unittest.TestCase):
    def test_un_proceso_web_matado_mientras_arranca_no_se_lleva_el_programa(self):
        # WebKit's launcher ends the program when a web process it starts dies before it has
        # said who it is. The program starts again in its place: the same process, the window
        # back at the launch page, then the application.
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_QUE_CUENTA)
            velmor = e.arrancar_velmor()
            e.servidor.esperar_informe(lambda d: "viva" in d)
            viejos = procesos_web_asentados(velmor)
            for pid in viejos:
                os.kill(pid, signal.SIGKILL)
            nuevo = velmor_e2e.esperar_hasta(
                lambda: next((p for p in procesos_web(velmor) if p not in viejos), None),
                20, intervalo=0.002, que="el proceso web que lo sustituye")
            os.kill(nuevo, signal.SIGKILL)
            marca = len(e.servidor.informes())
            desde = e.servidor.marca()
            e.servidor.esperar_informe(lambda d: "viva" in d, desde=marca, tiempo=60)
            self.assertTrue(velmor.vivo())
            if e.x11:
                self.assertEqual(e.ventana("Velmor").pid(), velmor.pid)
                self.assertEqual(len(e.ventanas_visibles()), 1)
            # Through the launch page: its probe came first.
            self.assertTrue([p for p in e.servidor.peticiones(desde=desde) if es_sonda(p)],
                            e.servidor.resumen())


if __name__ == "__main__":
    unittest.main()
