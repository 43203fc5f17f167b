"""The keyboard and the pointer around the menu bar, with the real program under a window
manager: after a menu closes the page has the keyboard again, however it closed; F10 still
opens the bar; the click that activates an inactive window reaches no page handler; Services
and Help are never empty; the About window answers Escape, Ctrl+W and Ctrl+Q and starts with
nothing selected; a misspelt word is marked in the user's language.

Keys and clicks are real input (XTEST) sent to the window that has the focus, as a user's are:
a window manager runs, so synthetic events sent to one window would be judged by focus rules
that are not the user's. Every key is released before the next one is sent, and every step
waits for what it causes (the page's report of its focus or text, a window that becomes
active or goes away, pixels on the screen), never for a fixed time.
"""

import os
import subprocess
import time
import unittest

import velmor_e2e

velmor_e2e.entrar()

# A text area that reports its text after every change, and when it gains or loses the
# keyboard (the web view losing it to the menu bar blurs it; getting it back focuses it); and
# every mouse event the page hears.
PAGINA_DE_TEXTO = ("<!doctype html><html><head><meta charset=utf-8><title>texto</title>" +
                   velmor_e2e.GUION_DE_INFORME + """</head><body style='margin:0;background:#2040a0'>
<textarea id=t autofocus spellcheck=false
  style='display:block;margin:0;border:0;padding:0;width:600px;height:300px;font-size:24px'></textarea>
<script>
const t = document.getElementById('t');
const raton = [];
const decir = (o) => informar(o);
t.addEventListener('input', () => decir({valor: t.value}));
t.addEventListener('focus', () => decir({foco: true}));
t.addEventListener('blur', () => decir({foco: false}));
for (const tipo of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click'])
  addEventListener(tipo, (e) => { raton.push(e.type); decir({raton: raton.slice()}); }, true);
t.focus();
decir({cargada: location.href, alto: innerHeight});
</script></body></html>""")

# Where the menu bar's titles and items are, relative to the window's client area (GTK's
# default theme at this display's scale).
TITULO_VELMOR = (30, 10)
TITULO_EDIT = (120, 10)
TITULO_HELP = (280, 10)
ELEMENTO_ACERCA_DE = (60, 45)
ELEMENTO_SELECT_ALL = (150, 207)


def arrancar(e, cuerpo=PAGINA_DE_TEXTO, entorno_extra=None):
    e.servidor.ruta("/", cuerpo=cuerpo)
    velmor = e.arrancar_velmor(entorno_extra=entorno_extra)
    cargada = e.servidor.esperar_informe(lambda d: isinstance(d, dict) and "cargada" in d,
                                         tiempo=60)
    ventana = e.ventana("Velmor", pid=velmor.pid)
    esperar_activa(e, ventana)
    return velmor, ventana, cargada


def activa(e):
    texto = e.pantalla.xprop("-root", "_NET_ACTIVE_WINDOW")
    return int(texto.rsplit("#", 1)[1].split(",")[0].strip(), 16) if "#" in texto else None


def esperar_activa(e, ventana):
    velmor_e2e.esperar_hasta(lambda: activa(e) == ventana.id,
                             que=f"que {ventana} sea la ventana activa")


def pulsar(e, tecla):
    """One key (or combination) to the focused window, then every modifier released."""
    e.pantalla.ejecutar("xdotool", "key", "--clearmodifiers", tecla)
    e.pantalla.ejecutar("xdotool", "keyup", "ctrl", "shift", "alt", "super", comprobar=False)


def escribir(e, texto):
    e.pantalla.ejecutar("xdotool", "type", texto)


class Informes:
    """The page's reports in order, each awaited once."""

    def __init__(self, e):
        self.e = e
        self.desde = 0

    def esperar(self, condicion, que):
        def hallado():
            for i, informe in enumerate(self.e.servidor.informes()):
                if i >= self.desde and isinstance(informe.datos, dict) and condicion(informe.datos):
                    self.desde = i + 1
                    return informe.datos
            return None
        return velmor_e2e.esperar_hasta(hallado, que=que)

    def foco(self, tiene):
        return self.esperar(lambda d: d.get("foco") is tiene, "que el campo de texto " +
                            ("tenga" if tiene else "pierda") + " el teclado")

    def valor(self, texto):
        return self.esperar(lambda d: d.get("valor") == texto, f"el texto {texto!r} en la página")


def pixeles(ruta, x, y, ancho, alto):
    """The RGB triples of a rectangle of a screenshot, row by row."""
    crudo = subprocess.run(["convert", ruta, "-crop", f"{ancho}x{alto}+{x}+{y}", "+repage",
                            "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return [[tuple(crudo[(f * ancho + c) * 3:(f * ancho + c) * 3 + 3]) for c in range(ancho)]
            for f in range(alto)]


def captura_quieta(ventana, ruta, calma=0.5):
    """A screenshot of the window once its picture has stayed the same for `calma` seconds;
    returns the path. GTK fades a focus ring in: a frame caught halfway shows it wider than it
    ends, in the lighter blue of a selection."""
    visto = [None, 0.0]

    def quieta():
        ventana.captura(ruta)
        imagen = subprocess.run(["convert", ruta, "-depth", "8", "rgb:-"], capture_output=True,
                                check=True).stdout
        if imagen != visto[0]:
            visto[0], visto[1] = imagen, time.monotonic()
            return None
        return time.monotonic() - visto[1] >= calma

    velmor_e2e.esperar_hasta(quieta, intervalo=0.1, que=f"una imagen quieta de {ventana}")
    return ruta


class TecladoTrasElMenu(unittest.TestCase):
    def test_tras_escape_una_eleccion_f10_o_un_clic_fuera_lo_tecleado_llega_a_la_pagina(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            velmor, ventana, _ = arrancar(e)
            informes = Informes(e)
            escribir(e, "a")
            informes.valor("a")

            # Edit, then Escape.
            ventana.clic(*TITULO_EDIT)
            informes.foco(False)
            pulsar(e, "Escape")
            informes.foco(True)
            escribir(e, "b")
            informes.valor("ab")

            # Edit › Select All: the choice acts on the page, and typing replaces the selection.
            ventana.clic(*TITULO_EDIT)
            informes.foco(False)
            e.pantalla.esperar_emergente()
            ventana.clic(*ELEMENTO_SELECT_ALL)
            informes.foco(True)
            escribir(e, "c")
            informes.valor("c")

            # F10 opens the bar (the page loses the keyboard to it), Escape gives it back.
            pulsar(e, "F10")
            informes.foco(False)
            pulsar(e, "Escape")
            informes.foco(True)
            escribir(e, "d")
            informes.valor("cd")

            # Edit, then a click on the page outside the menu.
            ventana.clic(*TITULO_EDIT)
            informes.foco(False)
            ventana.clic(900, 500)
            informes.foco(True)
            escribir(e, "e")
            informes.valor("cde")
            self.assertTrue(velmor.vivo())


class ClicQueActiva(unittest.TestCase):
    def test_el_clic_que_activa_la_ventana_no_llega_a_la_pagina_y_el_siguiente_si(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            velmor, ventana, _ = arrancar(e)
            informes = Informes(e)
            # Another window takes the focus: the About window, opened from the menu.
            ventana.clic(*TITULO_VELMOR)
            informes.foco(False)
            e.pantalla.esperar_emergente()
            ventana.clic(*ELEMENTO_ACERCA_DE)
            acerca = e.ventana("About Velmor")
            esperar_activa(e, acerca)

            ventana.clic(300, 200)  # on the text area
            esperar_activa(e, ventana)
            ventana.clic(300, 200)
            raton = informes.esperar(lambda d: "click" in d.get("raton", ()),
                                     "el clic de la página")
            # The page heard every mouse event since it loaded: only the second click's.
            self.assertEqual(raton["raton"],
                             ["pointerdown", "mousedown", "pointerup", "mouseup", "click"])
            self.assertTrue(velmor.vivo())


class MenusSinContenido(unittest.TestCase):
    def claros(self, e, ventana, x, y, ancho, alto):
        """Light pixels (a popover's background) in a rectangle of the window's area, where
        the page is dark blue."""
        g = ventana.geometria()
        ruta = e.captura("menu")
        return sum(1 for fila in pixeles(ruta, g.x + x, g.y + y, ancho, alto)
                   for (r, v, a) in fila if min(r, v, a) >= 0xd0)

    def test_help_y_services_muestran_que_no_hay_nada(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            pagina = PAGINA_DE_TEXTO.replace("width:600px;height:300px", "width:1px;height:1px")
            velmor, ventana, cargada = arrancar(e, pagina)
            informes = Informes(e)
            barra = ventana.geometria().alto - cargada["alto"]
            # Help: an empty popover would be a sliver of a few pixels.
            ventana.clic(*TITULO_HELP)
            informes.foco(False)
            velmor_e2e.esperar_hasta(
                lambda: self.claros(e, ventana, TITULO_HELP[0] - 20, barra, 200, 60) > 3000,
                que="el menú Help con su elemento")
            pulsar(e, "Escape")
            informes.foco(True)
            e.captura("help")
            # Services: its menu opens beside the application menu, right of its item.
            ventana.clic(*TITULO_VELMOR)
            informes.foco(False)
            e.pantalla.esperar_emergente()
            # The pointer on the item opens it; a click there as well raced GTK's own opening
            # on hover, and on two loaded cores about one run in ten ended with the submenu
            # closed and the item not even drawn as pointed at.
            ventana.apuntar(60, 75)
            velmor_e2e.esperar_hasta(
                lambda: self.claros(e, ventana, 200, 75, 140, 50) > 3000,
                que="el submenú Services con su elemento")
            e.captura("services")
            self.assertTrue(velmor.vivo())


class AcercaDe(unittest.TestCase):
    def abrir(self, e, ventana, informes):
        ventana.clic(*TITULO_VELMOR)
        informes.foco(False)
        e.pantalla.esperar_emergente()
        ventana.clic(*ELEMENTO_ACERCA_DE)
        acerca = e.ventana("About Velmor")
        esperar_activa(e, acerca)
        return acerca

    def test_escape_y_ctrl_w_la_cierran_ctrl_q_sale_y_nada_empieza_seleccionado(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            velmor, ventana, _ = arrancar(e)
            informes = Informes(e)
            for tecla in ("Escape", "ctrl+w"):
                acerca = self.abrir(e, ventana, informes)
                # The theme's selection: a light blue filled behind the selected text (a focus
                # ring, once faded in, is a line of a darker blue, and no selection).
                g = acerca.geometria()
                ruta = captura_quieta(acerca, os.path.join(e.artefactos(), f"acerca-{tecla}.png"))
                azul = [[a >= 0xc8 and a - r >= 30 and r >= 0x80 for (r, v, a) in fila]
                        for fila in pixeles(ruta, 0, 0, g.ancho, g.alto)]
                seleccionados = sum(
                    1 for y in range(1, g.alto - 1) for x in range(1, g.ancho - 1)
                    if all(azul[y + dy][x + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)))
                self.assertEqual(seleccionados, 0, f"píxeles seleccionados al abrir ({tecla})")
                pulsar(e, tecla)
                velmor_e2e.esperar_hasta(lambda: not acerca.existe(), que=f"que {tecla} la cierre")
                esperar_activa(e, ventana)
                informes.foco(True)
                self.assertTrue(velmor.vivo())
            self.abrir(e, ventana, informes)
            pulsar(e, "ctrl+q")
            self.assertEqual(velmor.esperar_salida(), 0)


class Ortografia(unittest.TestCase):
    def test_una_palabra_mal_escrita_se_marca_en_el_idioma_del_usuario(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            pagina = PAGINA_DE_TEXTO.replace("spellcheck=false", "").replace(
                "font-size:24px", "font-size:40px;line-height:60px")
            velmor, ventana, cargada = arrancar(e, pagina, {"LANG": "es_ES.UTF-8"})
            informes = Informes(e)
            barra = ventana.geometria().alto - cargada["alto"]
            # "perro" is Spanish and not English: it stays unmarked only when the Spanish
            # dictionary is the one in use. "mensajje" is in neither.
            escribir(e, "perro ")
            informes.valor("perro ")
            pulsar(e, "Return")
            informes.valor("perro \n")
            escribir(e, "mensajje ")
            informes.valor("perro \nmensajje ")

            def rojos(primera_linea):
                g = ventana.geometria()
                ruta = e.captura("ortografia")
                y = g.y + barra + (0 if primera_linea else 60)
                return sum(1 for fila in pixeles(ruta, g.x, y, 600, 60)
                           for (r, v, a) in fila if r >= 0xb0 and v <= 0x60 and a <= 0x60)

            velmor_e2e.esperar_hasta(lambda: rojos(False) > 20, intervalo=0.3,
                                     que="la marca bajo la palabra mal escrita")
            self.assertEqual(rojos(True), 0, "una palabra bien escrita quedó marcada")
            self.assertTrue(velmor.vivo())


if __name__ == "__main__":
    unittest.main()
