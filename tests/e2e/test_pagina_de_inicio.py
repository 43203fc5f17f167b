"""The launch page of the shipped program, with the real WebKitGTK: the probe it sends, how it
hands the window to the web application, what it shows while the service cannot be reached,
and when it tries again.

The launch page lives under the private origin and cannot report, so it is watched from
outside. The stand-in sees each attempt: with a server that answers, as one probe (a fetch:
Sec-Fetch-Mode no-cors, unlike the navigation that follows); with one that slams the door, as
one accepted connection. The screen shows which block is up: the offline block is the only
thing with the accent colour in bulk (the pill button), the opening block has the isotype and
no button. Every timing window is wide: it tells a 10 s timer from an immediate attempt, or an
8 s time-out from an immediate failure, not the precise delay.
"""

import os
import re
import subprocess
import time
import unittest

import velmor_e2e

velmor_e2e.entrar()

from velmor_e2e import accesibilidad, pantalla  # noqa: E402  (after entering the namespace)

TAMANO_DE_LA_VISTA = (1280, 840)

CLARO = {"pagina": "F7F5F2", "texto": "1E2747", "acento": "B8481B"}
OSCURO = {"pagina": "0B0E1A", "texto": "F3EEE8", "acento": "F2784B"}
ISOTIPO = "C85A32"  # the isotype's fill, the same in both schemes
COLOR_DE_LA_APLICACION = "2040A0"

# The button is about 170 x 52 px of solid accent; the opening block's dots are a few dozen
# pixels and reach the full accent colour only at the top of their pulse.
MINIMO_DEL_BOTON = 3000
MINIMO_DEL_ISOTIPO = 2000

PAGINA_DE_LA_APLICACION = (
    "<!doctype html><html><head><meta charset=utf-8><title>aplicacion</title>" +
    velmor_e2e.GUION_DE_INFORME + f"<style>html,body{{margin:0;height:100%;"
    f"background:#{COLOR_DE_LA_APLICACION}}}</style></head><body><script>"
    "informar({cargada: location.href, historia: history.length})</script></body></html>")

FUENTES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pagina", "fonts")


def _convert(*argumentos):
    return subprocess.run(["convert", *argumentos], capture_output=True, text=True,
                          check=True).stdout.strip()


def _recorte(caja):
    x, y, ancho, alto = caja
    return ["-crop", f"{ancho}x{alto}+{x}+{y}", "+repage"]


def contar(ruta, color, caja):
    """Pixels of exactly `color` ("RRGGBB") inside caja (x, y, width, height) of a screenshot."""
    return int(float(_convert(ruta, *_recorte(caja), "-fill", "black", "+opaque", "#" + color,
                              "-fill", "white", "-opaque", "#" + color, "-precision", "15",
                              "-format", "%[fx:mean*w*h]", "info:")))


def colores_de_pixeles(ruta, puntos):
    """The colours ("RRGGBB") of a few pixels of a screenshot, read at once."""
    formato = " ".join(f"%[hex:p{{{x},{y}}}]" for x, y in puntos)
    return tuple(c[:6].upper() for c in _convert(ruta, "-format", formato, "info:").split())


def histograma(ruta, caja):
    """How many pixels of each colour ("RRGGBB") caja of a screenshot has, in one pass."""
    cuentas = {}
    salida = _convert(ruta, *_recorte(caja), "-format", "%c", "histogram:info:-")
    for linea in salida.splitlines():
        m = re.match(r"\s*(\d+):.*#([0-9A-Fa-f]{6})\b", linea)
        if m:
            cuentas[m.group(2).upper()] = int(m.group(1))
    return cuentas


def _caja(texto, caja):
    m = re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", texto)
    ancho, alto, x, y = map(int, m.groups())
    return (caja[0] + x, caja[1] + y, ancho, alto)


def caja_de_color(ruta, color, caja):
    """The bounding box, in screen coordinates, of the pixels of exactly `color` in caja."""
    if contar(ruta, color, caja) == 0:
        return None
    return _caja(_convert(ruta, *_recorte(caja), "-fill", "black", "+opaque", "#" + color,
                          "-format", "%@", "info:"), caja)


def caja_de_tinta(ruta, caja):
    """The bounding box of whatever differs from the background (the colour of caja's
    corners) inside caja: the ink of a line of text."""
    return _caja(_convert(ruta, *_recorte(caja), "-fuzz", "10%", "-format", "%@", "info:"), caja)


class Lanzamiento(unittest.TestCase):
    """Helpers shared by the scenarios: where the web view is on the screen, and which block
    of the launch page a screenshot shows."""

    def vista(self, e):
        """The web view's area on the screen: the bottom of the window, under the menu bar."""
        g = e.ventana("Velmor").geometria()
        ancho, alto = TAMANO_DE_LA_VISTA
        self.assertEqual(g.ancho, ancho)
        return (g.x, g.y + g.alto - alto, ancho, alto)

    def estado(self, ruta, vista, colores=CLARO):
        # The launch page's content sits in the middle of the view; looking there alone
        # keeps each look short, so a change of state is seen soon after it is drawn.
        centro = (vista[0] + 340, vista[1] + 220, 600, 400)
        cuentas = histograma(ruta, centro)
        if cuentas.get(ISOTIPO, 0) < MINIMO_DEL_ISOTIPO:
            return "nada"
        return "sin-red" if cuentas.get(colores["acento"], 0) >= MINIMO_DEL_BOTON else \
            "abriendo"

    def esperar_estado(self, e, vista, estado, nombre, colores=CLARO, tiempo=40):
        """Takes screenshots until one shows `estado`, keeps it as <artefactos>/<nombre>.png
        and returns the time it was taken (an upper bound for when the state began) and its
        path."""
        def visto():
            ruta = e.captura(nombre)
            return self.estado(ruta, vista, colores) == estado and (e.ahora(), ruta)
        return velmor_e2e.esperar_hasta(visto, tiempo, intervalo=0.1,
                                        que=f"el estado {estado!r} en pantalla")

    def esperar_titulo(self, e, vista, nombre, colores=CLARO):
        """Waits until the opening block's heading is drawn (text waits for its font a
        moment) and returns that screenshot, kept as <artefactos>/<nombre>.png."""
        def dibujado():
            ruta = e.captura(nombre)
            if self.estado(ruta, vista, colores) != "abriendo":
                return None
            isotipo = caja_de_color(ruta, ISOTIPO, vista)
            titulo = caja_de_tinta(ruta, (vista[0], isotipo[1] + isotipo[3] + 4, vista[2], 56))
            return titulo[2] > 0 and ruta
        return velmor_e2e.esperar_hasta(dibujado, 20, intervalo=0.1,
                                        que="el título del bloque de apertura")

    def pulsar_el_boton(self, e, vista, nombre, colores=CLARO):
        """Clicks "Probar otra vez" where the screen shows it; returns the time just before."""
        ruta = e.captura(nombre)
        x, y, ancho, alto = caja_de_color(ruta, colores["acento"], vista)
        ventana = e.ventana("Velmor")
        g = ventana.geometria()
        antes = e.ahora()
        ventana.clic(x + ancho // 2 - g.x, y + alto // 2 - g.y)
        return antes

    def esperar_sonda(self, e, desde=0, tiempo=40):
        return e.esperar_peticion(ruta="/", host="velmor.app", desde=desde, tiempo=tiempo,
                                  predicado=lambda p: not p.es_navegacion)

    def esperar_conexion(self, e, despues_de, tiempo=40):
        return velmor_e2e.esperar_hasta(
            lambda: next((t for t in e.servidor.conexiones() if t > despues_de), None),
            tiempo, que="una conexión al servidor")

    def esperar_la_aplicacion(self, e):
        informe = e.servidor.esperar_informe(lambda d: "cargada" in d, tiempo=40)
        self.assertEqual(informe["cargada"], velmor_e2e.DIRECCION_DE_LA_APLICACION)
        return informe


class ConServidor(Lanzamiento):
    def test_una_sonda_sin_cors_y_despues_la_aplicacion_sin_vuelta_atras(self):
        pagina = PAGINA_DE_LA_APLICACION.replace(
            "</body>", "<script>setTimeout(() => { history.back(); setTimeout(() => "
            "informar({tras_volver: location.href}), 1500); }, 500);</script></body>")
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=pagina)
            e.arrancar_velmor()
            self.assertEqual(self.esperar_la_aplicacion(e)["historia"], 1)
            self.assertEqual(e.servidor.esperar_informe(lambda d: "tras_volver" in d),
                             {"tras_volver": velmor_e2e.DIRECCION_DE_LA_APLICACION})
            sonda, carga = e.servidor.peticiones(ruta="/")
            self.assertEqual((sonda.metodo, sonda.cabecera("Sec-Fetch-Mode"),
                              sonda.cabecera("Sec-Fetch-Dest"), sonda.cabecera("Cache-Control"),
                              sonda.cabecera("Origin")),
                             ("GET", "no-cors", "empty", "no-cache", None), sonda.cabeceras)
            self.assertEqual(carga.cabecera("Sec-Fetch-Mode"), "navigate")
            self.assertLess(sonda.tiempo, carga.tiempo)
            # Going back went nowhere: no second probe, no second load, same document.
            self.assertEqual(len(e.servidor.peticiones(ruta="/")), 2, e.servidor.resumen())
            self.assertEqual(len(e.servidor.informes()), 2)

    def test_una_respuesta_de_error_tambien_lleva_a_la_aplicacion(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", estado=500, cuerpo=PAGINA_DE_LA_APLICACION)
            e.arrancar_velmor()
            self.esperar_la_aplicacion(e)
            self.assertEqual([p.es_navegacion for p in e.servidor.peticiones(ruta="/")],
                             [False, True])


class SinServicio(Lanzamiento):
    def test_sin_nadie_escuchando_no_hay_internet_en_el_acto_y_a_los_10_s_otro_intento(self):
        with velmor_e2e.Escenario(self.id(), servidor="parado") as e:
            e.arrancar_velmor()
            vista = self.vista(e)
            aparecida = e.ahora()
            sin_red, _ = self.esperar_estado(e, vista, "sin-red", "sin-red-al-rechazar")
            # A refused connection fails the probe at once, long before its 8 s time-out.
            self.assertLess(sin_red - aparecida, 6)
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
            e.servidor.arrancar()
            sonda = self.esperar_sonda(e)
            self.assertTrue(6 <= sonda.tiempo - sin_red <= 14, sonda.tiempo - sin_red)
            self.esperar_la_aplicacion(e)

    def test_un_servidor_que_no_contesta_da_no_hay_internet_a_los_8_s(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.mudo(True)
            e.arrancar_velmor()
            vista = self.vista(e)
            conexion = self.esperar_conexion(e, 0)
            abriendo, _ = self.esperar_estado(e, vista, "abriendo", "abriendo")
            self.assertLess(abriendo - conexion, 6)
            self.esperar_titulo(e, vista, "abriendo")
            sin_red, _ = self.esperar_estado(e, vista, "sin-red", "sin-red")
            self.assertTrue(6 <= sin_red - conexion <= 14, sin_red - conexion)
            # The screen can lag behind the page on a busy machine; the server's clock does
            # not: the next attempt comes after the 8 s time-out and then the 10 s wait.
            siguiente = self.esperar_conexion(e, conexion + 0.5)
            self.assertTrue(15 <= siguiente - conexion <= 22, siguiente - conexion)

    def test_probar_otra_vez_cancela_la_espera_y_prueba_en_el_acto(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.portazo(True)
            e.arrancar_velmor()
            vista = self.vista(e)
            primera = self.esperar_conexion(e, 0)
            self.esperar_estado(e, vista, "sin-red", "sin-red")
            # Pressed 6 s into the 10 s wait: the pending retry would come 4 s later.
            time.sleep(max(0.0, primera + 6 - e.ahora()))
            pulsado = self.pulsar_el_boton(e, vista, "antes-de-pulsar")
            al_pulsar = self.esperar_conexion(e, pulsado)
            self.assertLess(al_pulsar - pulsado, 3)
            siguiente = self.esperar_conexion(e, al_pulsar + 0.5)
            self.assertTrue(7 <= siguiente - pulsado <= 15, siguiente - pulsado)

            # Once the service is back, the button opens it without waiting for the timer.
            self.esperar_estado(e, vista, "sin-red", "sin-red-otra-vez")
            e.servidor.portazo(False)
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
            marca = e.servidor.marca()
            pulsado = self.pulsar_el_boton(e, vista, "antes-de-pulsar-otra-vez")
            self.assertLess(self.esperar_sonda(e, desde=marca).tiempo - pulsado, 3)
            self.esperar_la_aplicacion(e)

    def test_el_evento_online_prueba_sin_esperar_al_temporizador(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.portazo(True)
            e.arrancar_velmor()
            vista = self.vista(e)
            fallida = self.esperar_conexion(e, 0)
            self.esperar_estado(e, vista, "sin-red", "sin-red")
            e.servidor.portazo(False)
            e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
            e.red_con_salida(True)
            sonda = self.esperar_sonda(e)
            # The retry timer cannot fire before 10 s after the failed attempt.
            self.assertLess(sonda.tiempo - fallida, 9.5)
            self.esperar_la_aplicacion(e)


class Aspecto(Lanzamiento):
    def test_los_tipos_de_letra_embebidos_se_cargan_bajo_la_politica_de_la_pagina(self):
        # The page's own policy must let it load its fonts from the private origin. Seen from
        # outside, by the shape of the text: the heading and the paragraph of the offline
        # block are measured on the screen and compared with the same text in the same style
        # drawn by a page of the stand-in with the very same font files, and with the
        # fonts the page would fall back to.
        with open(os.path.join(FUENTES, "Bricolage.woff2"), "rb") as f:
            bricolage = f.read()
        with open(os.path.join(FUENTES, "Manrope.woff2"), "rb") as f:
            manrope = f.read()
        variantes = [("con", '"B", "M", system-ui, sans-serif', '"M", system-ui, sans-serif'),
                     ("manrope", '"M", system-ui, sans-serif', '"M", system-ui, sans-serif'),
                     ("sin", "system-ui, sans-serif", "system-ui, sans-serif")]
        bloques = "".join(
            f"<section style='top:{40 + 200 * i}px'><h1 style='font-family:{h1}'>No hay "
            f"internet</h1><p style='font-family:{p}'>Velmor necesita conexión para traer tus "
            "citas y mensajes. En cuanto vuelva, se abre solo.</p></section>"
            for i, (_, h1, p) in enumerate(variantes))
        muestra = (
            "<!doctype html><html lang=es><head><meta charset=utf-8>" +
            velmor_e2e.GUION_DE_INFORME + "<style>"
            "@font-face{font-family:B;src:url(/f/B.woff2) format('woff2');font-weight:200 800}"
            "@font-face{font-family:M;src:url(/f/M.woff2) format('woff2');font-weight:200 800}"
            "html,body{margin:0;height:100%;background:#F7F5F2;color:#1E2747}"
            "body{font:500 16px/1.5 M,system-ui,sans-serif;-webkit-font-smoothing:antialiased}"
            "#marca{position:absolute;left:0;top:0;width:20px;height:20px;"
            f"background:#{COLOR_DE_LA_APLICACION}}}"
            "section{position:absolute;left:454px;width:372px;text-align:center}"
            "h1{font-weight:700;font-size:26px;line-height:1.2;letter-spacing:-.03em;"
            "margin:0 0 8px}p{color:#3B4466;margin:0}</style></head><body><div id=marca></div>" +
            bloques +
            "<script>Promise.all([document.fonts.load('700 26px B'), document.fonts.load("
            "'500 16px M')]).then(() => requestAnimationFrame(() => setTimeout(() => "
            "informar({cargada: location.href, fuentes: [...document.fonts].map((f) => "
            "f.status)}), 300)))</script></body></html>")
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.portazo(True)
            e.arrancar_velmor()
            vista = self.vista(e)
            self.esperar_estado(e, vista, "sin-red", "sin-red")

            # Text whose font is still on its way is not drawn at all, for a moment: measure
            # once two screenshots in a row agree.
            def medir():
                ruta = e.captura("sin-red-medida")
                isotipo = caja_de_color(ruta, ISOTIPO, vista)
                boton = caja_de_color(ruta, CLARO["acento"], vista)
                abajo = isotipo[1] + isotipo[3]
                titulo = caja_de_tinta(ruta, (vista[0], abajo + 4, vista[2], 56))
                if titulo[2] == 0:
                    return None
                debajo = titulo[1] + titulo[3]
                return titulo, caja_de_tinta(
                    ruta, (vista[0], debajo + 4, vista[2], boton[1] - debajo - 8))

            anterior = [None]

            def estable():
                medida = medir()
                igual = medida is not None and medida == anterior[0]
                anterior[0] = medida
                return igual and medida

            titulo, parrafo = velmor_e2e.esperar_hasta(estable, intervalo=0.3,
                                                       que="el texto del bloque sin red")

            e.servidor.portazo(False)
            e.servidor.ruta("/", cuerpo=muestra)
            e.servidor.ruta("/f/B.woff2", cuerpo=bricolage, tipo="font/woff2")
            e.servidor.ruta("/f/M.woff2", cuerpo=manrope, tipo="font/woff2")
            self.pulsar_el_boton(e, vista, "antes-de-pulsar")
            self.assertEqual(e.servidor.esperar_informe(lambda d: "fuentes" in d)["fuentes"],
                             ["loaded", "loaded"])
            # Drawn once the marker shows: a finished load is not yet a painted frame.
            ruta = e.esperar_color(vista[0] + 10, vista[1] + 10, COLOR_DE_LA_APLICACION,
                                   "muestras")
            medidas = {}
            for i, (nombre, _, _) in enumerate(variantes):
                arriba = vista[1] + 40 + 200 * i
                medidas[nombre] = (caja_de_tinta(ruta, (vista[0], arriba - 4, vista[2], 40)),
                                   caja_de_tinta(ruta, (vista[0], arriba + 36, vista[2], 64)))

            def tamanos(cajas):
                return [c[2:] for c in cajas]

            # The launch page's text has the embedded fonts' shape, to the pixel or so...
            for visto, esperado in zip(tamanos((titulo, parrafo)), tamanos(medidas["con"])):
                self.assertLessEqual(abs(visto[0] - esperado[0]), 2, (visto, esperado, medidas))
                self.assertLessEqual(abs(visto[1] - esperado[1]), 2, (visto, esperado, medidas))
            # ...and the measure tells the fonts apart: the heading drawn without Bricolage,
            # and the text without any embedded font, come out visibly different.
            self.assertGreater(abs(medidas["manrope"][0][2] - medidas["con"][0][2]), 6, medidas)
            self.assertGreater(abs(medidas["sin"][1][2] - medidas["con"][1][2]) +
                               abs(medidas["sin"][1][3] - medidas["con"][1][3]), 6, medidas)

    def test_en_modo_oscuro_y_con_movimiento_reducido(self):
        with velmor_e2e.Escenario(self.id()) as e:
            gtk = os.path.join(e.grabador.configuracion, "gtk-4.0")
            os.makedirs(gtk)
            with open(os.path.join(gtk, "settings.ini"), "w") as f:
                f.write("[Settings]\ngtk-application-prefer-dark-theme=1\n"
                        "gtk-enable-animations=0\n")
            e.servidor.mudo(True)
            e.arrancar_velmor()
            vista = self.vista(e)
            self.esperar_estado(e, vista, "abriendo", "abriendo-oscuro", OSCURO)
            ruta = self.esperar_titulo(e, vista, "abriendo-oscuro", OSCURO)
            self.assertEqual(pantalla.color_de_pixel(ruta, vista[0] + 10, vista[1] + 10),
                             OSCURO["pagina"])
            isotipo = caja_de_color(ruta, ISOTIPO, vista)
            self.assertGreater(contar(ruta, ISOTIPO, vista), MINIMO_DEL_ISOTIPO)
            titulo = (vista[0], isotipo[1] + isotipo[3] + 4, vista[2], 56)
            self.assertGreater(contar(ruta, OSCURO["texto"], titulo), 50)
            # The dots stand still at opacity .6: the same pixels in every screenshot of the
            # opening block.
            tinta = caja_de_tinta(ruta, (vista[0], isotipo[1] + isotipo[3] + 60, vista[2], 50))
            # Three 8 px dots, 14 px apart.
            self.assertTrue(34 <= tinta[2] <= 38 and 7 <= tinta[3] <= 10, tinta)
            centros = [(tinta[0] + 4 + 14 * i, tinta[1] + 4) for i in range(3)]
            vistos = []

            def muestra():
                ruta = e.captura(f"puntos-{len(vistos)}")
                if self.estado(ruta, vista, OSCURO) == "abriendo":
                    vistos.append(colores_de_pixeles(ruta, centros))
                    time.sleep(0.2)
                return len(vistos) == 3

            velmor_e2e.esperar_hasta(muestra, que="tres capturas del bloque de apertura")
            self.assertEqual(len(set(vistos)), 1, vistos)
            # .6 of the dark accent over the dark page: about 96 4E 37.
            for color in vistos[0]:
                esperado = [round(.6 * a + .4 * b) for a, b in
                            zip(bytes.fromhex(OSCURO["acento"]), bytes.fromhex(OSCURO["pagina"]))]
                self.assertTrue(all(abs(c - d) <= 3 for c, d in
                                    zip(bytes.fromhex(color), esperado)), (color, esperado))

            _, ruta = self.esperar_estado(e, vista, "sin-red", "sin-red-oscuro", OSCURO)
            self.assertEqual(pantalla.color_de_pixel(ruta, vista[0] + 10, vista[1] + 10),
                             OSCURO["pagina"])
            self.assertGreater(contar(ruta, ISOTIPO, vista), MINIMO_DEL_ISOTIPO)
            self.assertEqual(contar(ruta, CLARO["acento"], vista), 0)
            isotipo = caja_de_color(ruta, ISOTIPO, vista)
            titulo = (vista[0], isotipo[1] + isotipo[3] + 4, vista[2], 56)
            self.assertGreater(contar(ruta, OSCURO["texto"], titulo), 50)


@velmor_e2e.solo_x11  # the frames are watched from outside with XDamage
class PrimerMarco(unittest.TestCase):
    """What the window shows before the launch page has painted: the page's own background
    from the very first frame, never a white or black window that the page then replaces.
    The watcher (VELMOR_E2E_VIGIA) reads the window back from the X server after every frame
    drawn into it, from before the program is started until the page stands drawn."""

    def marcos_hasta_la_pagina(self, colores, preparar=None, entorno_extra=None):
        vigia_binario = os.environ.get("VELMOR_E2E_VIGIA")
        if not vigia_binario:
            self.skipTest("VELMOR_E2E_VIGIA no está definido (CTest lo define)")
        with velmor_e2e.Escenario(self.id()) as e:
            if preparar is not None:
                preparar(e)
            e.servidor.mudo(True)
            vigia = e.arrancar([vigia_binario, colores["pagina"]], nombre="vigia")
            vigia.esperar_linea("^listo$")
            e.arrancar_velmor(entorno_extra=entorno_extra)
            vigia.esperar_salida(tiempo=90)
            lineas = [linea.split() for linea in vigia.salida().splitlines()]
            self.assertIn("mapa", [linea[0] for linea in lineas], vigia.salida())
            marcos = [linea for linea in lineas if linea[0] == "marco"]
            self.assertTrue(marcos, vigia.salida())
            # The last frame read is the page drawn over its background.
            self.assertEqual(marcos[-1][2], "1", vigia.salida())
            self.assertGreaterEqual(int(marcos[-1][3]), 1000, vigia.salida())
            return marcos

    def test_la_ventana_muestra_el_fondo_de_la_pagina_desde_el_primer_marco(self):
        marcos = self.marcos_hasta_la_pagina(CLARO)
        self.assertEqual([m[4] for m in marcos if m[2] != "1"], [], marcos)

    def test_en_modo_oscuro_el_primer_marco_es_del_fondo_oscuro(self):
        # Both ways GTK's settings ask for dark, as WebKit reads them for the page.
        for ajuste in ("gtk-application-prefer-dark-theme=1", "gtk-theme-name=Adwaita-dark"):
            with self.subTest(ajuste):
                def oscuro(e):
                    gtk = os.path.join(e.grabador.configuracion, "gtk-4.0")
                    os.makedirs(gtk)
                    with open(os.path.join(gtk, "settings.ini"), "w") as f:
                        f.write(f"[Settings]\n{ajuste}\n")

                marcos = self.marcos_hasta_la_pagina(OSCURO, oscuro)
                self.assertEqual([m[4] for m in marcos if m[2] != "1"], [], marcos)
        # The theme GTK loads, as GTK_THEME gives it, with the settings left light: the
        # window's colours follow the theme actually drawn, not the settings.
        for tema in ("Adwaita:dark", "HighContrast:dark"):
            with self.subTest(tema):
                marcos = self.marcos_hasta_la_pagina(OSCURO, entorno_extra={"GTK_THEME": tema})
                self.assertEqual([m[4] for m in marcos if m[2] != "1"], [], marcos)


def version_de_gtk():
    texto = os.environ.get("VELMOR_E2E_VERSION_DE_GTK", "")
    try:
        return tuple(int(parte) for parte in texto.split(".")[:2])
    except ValueError:
        return ()


class Accesible(unittest.TestCase):
    """What a screen reader hears of the launch page. WebKit hangs the page's accessible tree
    under the web view's place in the window's tree only with GTK 4.14 or later, which gave it
    the means (an accessible socket); before, the web view is an empty node and the page's
    tree belongs to nothing."""

    def test_el_titulo_y_el_boton_de_la_pagina_cuelgan_de_la_ventana(self):
        gtk = version_de_gtk()
        if not gtk:
            self.skipTest("VELMOR_E2E_VERSION_DE_GTK no está definido (CTest lo define)")
        if gtk < (4, 14):
            self.skipTest(f"GTK {'.'.join(map(str, gtk))}: el árbol accesible de la página "
                          "solo cuelga de la ventana con GTK 4.14 o posterior")
        with velmor_e2e.Escenario(self.id(), servidor="parado") as e:
            velmor = e.arrancar_velmor()

            def en_la_ventana(arbol, rol, nombre):
                # The node, with the window's frame above it.
                def bajo_el_marco(n):
                    padre = n.padre
                    while padre is not None and padre.rol != "frame":
                        padre = padre.padre
                    return padre is not None
                return arbol.buscar(rol=rol, nombre=nombre, condicion=bajo_el_marco)

            arbol = accesibilidad.esperar_arbol(
                e, velmor.pid,
                lambda a: (en_la_ventana(a, "heading", "No hay internet") and
                           en_la_ventana(a, "push button", "Probar otra vez")),
                que="el título y el botón de la página bajo la ventana", tiempo=40)
            titulo = en_la_ventana(arbol, "heading", "No hay internet")
            boton = en_la_ventana(arbol, "push button", "Probar otra vez")

            # Both in the one document of the web view, under the same frame.
            def documento(n):
                while n is not None and n.rol != "document web":
                    n = n.padre
                return n
            self.assertIsNotNone(documento(titulo), titulo.camino())
            self.assertIs(documento(titulo), documento(boton), (titulo.camino(), boton.camino()))


if __name__ == "__main__":
    unittest.main()
