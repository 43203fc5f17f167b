"""What a screen reader and a keyboard reach in the window: the accessible tree read through
AT-SPI on the scenario's own accessibility bus (names a person understands, no toolkit class
names, the menu items' key shortcuts), Tab round the launch page's button and out to the window
and back without ever being caught, Left and Right along the menu bar from a menu opened with
the pointer, and the menu bar readable under a dark theme given as GTK_THEME.

Keys and clicks are real input (XTEST) to the focused window of a window manager, as in
test_escritorio_teclado; every step waits for what it causes.
"""

import os
import re
import subprocess
import unittest

import velmor_e2e
from velmor_e2e import accesibilidad, pantalla

velmor_e2e.entrar()

CLASE_DEL_TOOLKIT = re.compile(r"^(Gtk|Gdk|WebKit|Adw)[A-Z]\w*$")
MENUS = ["Velmor", "File", "Edit", "View", "Window", "Help"]
# The launch page's colours (pagina/index.html), light and dark.
PAGINA = {"claro": "F7F5F2", "oscuro": "0B0E1A"}
TEXTO = {"claro": "1E2747", "oscuro": "F3EEE8"}
ACENTO = {"claro": "B8481B", "oscuro": "F2784B"}
TITULO_EDIT = (120, 10)
BOTONES = ("push button", "button")  # AT-SPI's name for it before and after 2.52


def pulsar(e, tecla):
    """One key (or combination) to the focused window, then every modifier released."""
    e.pantalla.ejecutar("xdotool", "key", "--clearmodifiers", tecla)
    e.pantalla.ejecutar("xdotool", "keyup", "ctrl", "shift", "alt", "super", comprobar=False)


def luminancia(hexadecimal):
    def lineal(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, v, a = bytes.fromhex(hexadecimal)
    return 0.2126 * lineal(r) + 0.7152 * lineal(v) + 0.0722 * lineal(a)


def contraste(uno, otro):
    claro, oscuro = sorted((luminancia(uno), luminancia(otro)), reverse=True)
    return (claro + 0.05) / (oscuro + 0.05)


def pixeles(ruta, x, y, ancho, alto):
    """The colours of a rectangle of a screenshot, as RRGGBB, row by row."""
    crudo = subprocess.run(["convert", ruta, "-crop", f"{ancho}x{alto}+{x}+{y}", "+repage",
                            "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return [[crudo[(f * ancho + c) * 3:(f * ancho + c) * 3 + 3].hex().upper()
             for c in range(ancho)] for f in range(alto)]


def caja(filas, color):
    """The bounding box (x, y, ancho, alto) of a colour in a rectangle, or None."""
    puntos = [(x, y) for y, fila in enumerate(filas) for x, c in enumerate(fila) if c == color]
    if not puntos:
        return None
    xs, ys = [p[0] for p in puntos], [p[1] for p in puntos]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def arrancar_sin_red(e, entorno_extra=None):
    """The program on its launch page with the service down: "No hay internet" and its
    button, the page's one control."""
    velmor = e.arrancar_velmor(entorno_extra=entorno_extra)
    arbol = accesibilidad.esperar_arbol(
        e, velmor.pid, lambda a: a.buscar(rol="frame", nombre="Velmor") is not None,
        que="la ventana en el árbol accesible", tiempo=60)
    return velmor, arbol


class ElArbol(unittest.TestCase):
    def test_nombres_y_papeles_que_se_entienden_y_ningun_nombre_del_toolkit(self):
        with velmor_e2e.Escenario(self.id(), servidor="parado") as e:
            velmor, _ = arrancar_sin_red(e)
            arbol = accesibilidad.esperar_arbol(
                e, velmor.pid, lambda a: a.buscar(rol="menu bar") and a.buscar(
                    condicion=lambda n: n.rol.startswith("document")),
                que="la barra de menús y la página")
            texto = arbol.texto()
            ventana = arbol.buscar(rol="frame", nombre="Velmor")
            barra = ventana.buscar(rol="menu bar")
            self.assertEqual(barra.nombre, "Menús de Velmor", texto)
            self.assertEqual([n.nombre for n in barra.hijos if n.rol == "menu item"], MENUS,
                             texto)
            pagina = ventana.buscar(condicion=lambda n: n.rol.startswith("document"))
            self.assertEqual(pagina.nombre, "Velmor", texto)
            self.assertEqual([n.camino() for n in arbol.nodos()
                              if CLASE_DEL_TOOLKIT.match(n.nombre)], [], texto)

            if e.x11:
                # An open menu: named after its title, its items with their key shortcuts,
                # and still nothing named after a class.
                e.ventana("Velmor", pid=velmor.pid).teclas("F10")
                arbol = accesibilidad.esperar_arbol(
                    e, velmor.pid, lambda a: a.buscar(rol="menu", nombre="Velmor"),
                    que="el menú Velmor abierto con F10")
                texto = arbol.texto()
                antigua, version = gtk_menor_que(4, 18)
                # Seen on Debian 13: GTK 4.18 hands readers its menus' items without a name,
                # whatever name the program gives them. Not resolved there.
                if antigua:
                    salir = arbol.buscar(rol="menu item",
                                         condicion=lambda n: n.nombre.startswith("Quit"))
                    self.assertIsNotNone(salir, texto)
                    # Where GTK hands readers the item's key binding ("mnemonic;sequence;
                    # shortcut"), the shortcut is there; in GTK 4.8 the item says it as its
                    # description.
                    atajo = (salir.atajo.split(";")[2] if salir.atajo.count(";") == 2
                             else "") or salir.atributos.get("keyshortcuts") or salir.descripcion
                    self.assertIn(atajo, ("Control+Q", "Ctrl+Q"), texto)
                    # The shortcut is the item's, not a label of its own read after it.
                    self.assertNotIn("Ctrl+Q", [n.nombre for n in salir.todos(rol="label")],
                                     texto)
                self.assertEqual([n.camino() for n in arbol.nodos()
                                  if CLASE_DEL_TOOLKIT.match(n.nombre)], [], texto)

                # About, the menu's first item: a dialog that says what it shows as its
                # description, whose one control is its close button.
                e.ventana("Velmor", pid=velmor.pid).teclas("Return")
                arbol = accesibilidad.esperar_arbol(
                    e, velmor.pid, lambda a: a.buscar(rol="dialog", nombre="About Velmor"),
                    que="la ventana About")
                acerca = arbol.buscar(rol="dialog", nombre="About Velmor")
                texto = acerca.texto()
                self.assertEqual(acerca.descripcion, "Velmor 1.0.0", texto)
                self.assertEqual([(n.rol in BOTONES, n.nombre) for n in acerca.todos(
                    condicion=lambda n: "focusable" in n.estados)], [(True, "Close")], texto)
                self.assertEqual([n.nombre for n in acerca.todos(rol="label")][:2],
                                 ["Velmor", "1.0.0"], texto)
                self.assertEqual([n.camino() for n in acerca.nodos()
                                  if CLASE_DEL_TOOLKIT.match(n.nombre)], [], texto)
            self.assertTrue(velmor.vivo())


def gtk_menor_que(mayor, menor):
    version = subprocess.run(["pkg-config", "--modversion", "gtk4"], capture_output=True,
                             text=True).stdout.strip()
    partes = tuple(int(p) for p in version.split(".")[:2]) if version else (0, 0)
    return partes < (mayor, menor), version


class AnuncioSinRed(unittest.TestCase):
    def test_el_paso_de_abriendo_a_no_hay_internet_se_anuncia(self):
        menor, version = gtk_menor_que(4, 14)
        if menor:
            self.skipTest(f"GTK {version or '?'}: el contenido de la página llega a los lectores "
                          "bajo la ventana desde GTK 4.14")
        with velmor_e2e.Escenario(self.id(), servidor="parado") as e:
            velmor, _ = arrancar_sin_red(e)
            # A live region, there from the start, whose text becomes the offline heading:
            # what a reader announces as the page changes state.
            arbol = accesibilidad.esperar_arbol(
                e, velmor.pid, lambda a: a.buscar(
                    condicion=lambda n: n.atributos.get("live") == "assertive" and
                    "No hay internet" in (n.nombre + n.contenido)),
                que="la región viva con «No hay internet»", tiempo=60)
            self.assertIsNotNone(arbol.buscar(rol="heading", nombre="No hay internet"),
                                 arbol.texto())
            self.assertIsNotNone(arbol.buscar(nombre="Probar otra vez",
                                              condicion=lambda n: n.rol in BOTONES),
                                 arbol.texto())
            self.assertTrue(velmor.vivo())


@velmor_e2e.solo_x11  # the ring is seen on screen, the keys sent with xdotool
class TabulacionYAnillo(unittest.TestCase):
    """Tab from the launch page's one button goes out of the page and round to the button
    again, never into the text view WebKit keeps hidden in the web view (where Tab, Enter and
    Space were typed and nothing showed); and the button's focus ring stands out from the page
    by at least 3:1, light and dark."""

    def anillo(self, e, ventana, esquema):
        """The focus ring's pixels around the button, and its bounding box, from a
        screenshot: the text colour in a band around the button's accent."""
        g = ventana.geometria()
        ruta = e.captura("anillo")
        # The page's middle, where the button is.
        filas = pixeles(ruta, g.x + g.ancho // 2 - 300, g.y + g.alto // 2 - 100, 600, 300)
        boton = caja(filas, ACENTO[esquema])
        self.assertIsNotNone(boton, "ningún botón en la página")
        x, y, ancho, alto = boton
        anillo = [(cx, cy) for cy in range(y - 8, y + alto + 8)
                  for cx in range(x - 8, x + ancho + 8)
                  if not (x <= cx < x + ancho and y <= cy < y + alto)
                  and 0 <= cy < len(filas) and 0 <= cx < len(filas[0])
                  and filas[cy][cx] == TEXTO[esquema]]
        return anillo, boton

    def de_vuelta_en_la_pagina(self, e, velmor):
        """Out of the page, the keyboard passes by the menu bar's titles, which give it back to
        the web view once the loop is idle: the next key waits for that."""
        def en_la_pagina():
            arbol = accesibilidad.arbol(e, velmor.pid)
            foco = arbol.enfocado() if arbol is not None else None
            return foco is not None and "[menu bar]" not in foco.camino()
        velmor_e2e.esperar_hasta(en_la_pagina, intervalo=0.2, que="el teclado de vuelta en la "
                                 "vista web")

    def con_anillo(self, e, ventana, esquema, visible):
        velmor_e2e.esperar_hasta(
            lambda: (len(self.anillo(e, ventana, esquema)[0]) > 200) == visible, intervalo=0.2,
            que="el anillo de foco " + ("alrededor del botón" if visible else "ido"))

    def test_tab_sale_de_la_pagina_y_vuelve_al_boton_con_un_anillo_que_se_ve(self):
        for esquema, entorno in (("claro", None), ("oscuro", {"GTK_THEME": "Adwaita:dark"})):
            with self.subTest(esquema), velmor_e2e.Escenario(
                    f"{self.id()}.{esquema}", servidor="parado", gestor_de_ventanas=True) as e:
                velmor, _ = arrancar_sin_red(e, entorno)
                ventana = e.ventana("Velmor", pid=velmor.pid)
                g = ventana.geometria()
                e.esperar_color(g.x + g.ancho // 2, g.y + g.alto - 20, PAGINA[esquema], "pagina")
                velmor_e2e.esperar_hasta(
                    lambda: caja(pixeles(e.captura("boton"), g.x + g.ancho // 2 - 300,
                                         g.y + g.alto // 2 - 100, 600, 300), ACENTO[esquema]),
                    intervalo=0.3, que="el botón de la página")
                pulsar(e, "Tab")
                self.con_anillo(e, ventana, esquema, True)
                anillo, boton = self.anillo(e, ventana, esquema)
                # The ring lies clear of the button, on the page's ground: the change it makes
                # is from the ground to the ring's colour.
                self.assertGreaterEqual(contraste(TEXTO[esquema], PAGINA[esquema]), 3.0)
                self.assertTrue(all(not (boton[0] <= x < boton[0] + boton[2] and
                                         boton[1] <= y < boton[1] + boton[3]) for x, y in anillo))
                # Out of the page (the ring goes), and round again to the button, twice; typed
                # keys between them would have gone into the hidden text view.
                for vuelta in range(2):
                    pulsar(e, "Tab")
                    self.con_anillo(e, ventana, esquema, False)
                    self.de_vuelta_en_la_pagina(e, velmor)
                    pulsar(e, "Tab")
                    self.con_anillo(e, ventana, esquema, True)
                # Shift+Tab goes the other way round and comes back too.
                pulsar(e, "shift+Tab")
                self.con_anillo(e, ventana, esquema, False)
                self.de_vuelta_en_la_pagina(e, velmor)
                pulsar(e, "shift+Tab")
                self.con_anillo(e, ventana, esquema, True)
                # Space on the ring's button is the button's: the page tries again at once.
                marca = e.servidor.marca()
                e.servidor.arrancar()
                pulsar(e, "space")
                e.esperar_peticion(ruta="/", desde=marca)
                self.assertTrue(velmor.vivo())


# A text area that reports its text, and when it gains or loses the keyboard.
PAGINA_DE_TEXTO = ("<!doctype html><html><head><meta charset=utf-8><title>texto</title>" +
                   velmor_e2e.GUION_DE_INFORME + """</head><body style='margin:0'>
<textarea id=t autofocus spellcheck=false style='width:600px;height:300px'></textarea>
<script>
const t = document.getElementById('t');
t.addEventListener('input', () => informar({valor: t.value}));
t.addEventListener('focus', () => informar({foco: true}));
t.addEventListener('blur', () => informar({foco: false}));
t.focus();
informar({cargada: location.href});
</script></body></html>""")


class WestonSobreX:
    """A weston whose output is a window of an Xvfb of its own (weston's X11 back end): the
    program is its Wayland client, and xdotool's real input to that X window reaches the
    program as Wayland input, which the headless back end has no way to give. The kiosk shell
    puts the window full screen at 0,0, where GTK draws no title bar of its own."""

    SOCKET = "velmor-wl-x"

    def __init__(self, e):
        self.e = e
        self.x = None
        self._weston = None

    def __enter__(self):
        if not os.path.exists("/usr/lib/x86_64-linux-gnu/libweston-10/x11-backend.so") and \
                not any(os.path.exists(os.path.join(d, "x11-backend.so"))
                        for d in ("/usr/lib/x86_64-linux-gnu/libweston-14",
                                  "/usr/lib/x86_64-linux-gnu/libweston-13")):
            raise unittest.SkipTest("weston sin su back end de X11")
        self.x = pantalla.Pantalla(self.e.carpeta, ancho=1300, alto=900)
        self.x.arrancar()
        ejecucion = self.e.entorno()["XDG_RUNTIME_DIR"]
        casa = os.path.join(self.e.carpeta, "weston-x")
        os.makedirs(casa, exist_ok=True)
        self._registro = open(os.path.join(self.e.carpeta, "weston-x.log"), "wb")
        self._weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", "--no-config",
             "--shell=kiosk-shell.so", "--width=1300", "--height=900",
             f"--socket={self.SOCKET}", "--idle-time=0"],
            env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": casa,
                 "XDG_RUNTIME_DIR": ejecucion, "DISPLAY": self.x.display},
            stdin=subprocess.DEVNULL, stdout=self._registro, stderr=subprocess.STDOUT,
            start_new_session=True)
        velmor_e2e.esperar_hasta(lambda: os.path.exists(os.path.join(ejecucion, self.SOCKET)),
                                 que="el socket de weston")
        return self

    def entorno(self):
        return {"WAYLAND_DISPLAY": self.SOCKET, "GDK_BACKEND": "wayland"}

    def clic(self, x, y):
        self.x.ejecutar("xdotool", "mousemove", str(x), str(y), "click", "1")

    def apuntar(self, x, y):
        self.x.ejecutar("xdotool", "mousemove", str(x), str(y))

    def pulsar(self, tecla):
        self.x.ejecutar("xdotool", "key", "--clearmodifiers", tecla)

    def escribir(self, texto):
        self.x.ejecutar("xdotool", "type", texto)

    def __exit__(self, *_):
        if self._weston is not None:
            self._weston.terminate()
            try:
                self._weston.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._weston.kill()
                self._weston.wait()
            self._registro.close()
        if self.x is not None:
            self.x.parar()


class FlechasEnLosMenus(unittest.TestCase):
    def recorrer(self, e, velmor, clic, pulsar, escribir, pasos):
        """Edit opened with the pointer, then the keys of `pasos` along the bar, each to the
        menu it names; Escape gives the keyboard back to the page, and what is typed reaches
        it."""
        desde = [0]

        def informe(condicion, que):
            def hallado():
                for i, visto in enumerate(e.servidor.informes()):
                    if i >= desde[0] and isinstance(visto.datos, dict) and \
                            condicion(visto.datos):
                        desde[0] = i + 1
                        return visto.datos
                return None
            return velmor_e2e.esperar_hasta(hallado, que=que)

        def menu_abierto(titulo):
            # A menu is in the tree only while it is open. The keyboard is in it, or on its
            # title when it has nothing to take it (Help's one item is never enabled).
            return accesibilidad.esperar_arbol(
                e, velmor.pid, lambda a: a.buscar(
                    rol="menu", nombre=titulo,
                    condicion=lambda n: "focused" in n.padre.estados or
                    any("focused" in h.estados for h in n.nodos())),
                que=f"el menú {titulo} abierto, con el teclado en él o en su título")

        informe(lambda d: d.get("foco") is True, "el campo con el teclado")
        clic()
        informe(lambda d: d.get("foco") is False, "que la página pierda el teclado")
        menu_abierto("Edit")
        for tecla, titulo in pasos:
            pulsar(tecla)
            menu_abierto(titulo)
        # Closed, the keyboard is the page's again: what is typed reaches it.
        pulsar("Escape")
        informe(lambda d: d.get("foco") is True, "que la página recupere el teclado")
        escribir("x")
        informe(lambda d: d.get("valor") == "x", "la x en la página")
        self.assertTrue(velmor.vivo())

    @velmor_e2e.solo_x11  # xdotool's clicks and keys
    def test_bajo_x11_un_menu_abierto_con_el_raton_pasa_al_vecino_y_vuelve_a_la_pagina(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_DE_TEXTO)
            velmor = e.arrancar_velmor()
            ventana = e.ventana("Velmor", pid=velmor.pid)
            self.recorrer(e, velmor, lambda: ventana.clic(*TITULO_EDIT),
                          lambda tecla: pulsar(e, tecla),
                          lambda texto: e.pantalla.ejecutar("xdotool", "type", texto),
                          (("Right", "View"), ("Right", "Window"), ("Left", "View"),
                           ("Left", "Edit"), ("Left", "File"), ("Left", "Velmor"),
                           ("Left", "Help")))

    @velmor_e2e.solo_x11  # its own weston, on an X server; once, in the X11 run
    def test_bajo_wayland_un_menu_abierto_con_el_raton_pasa_al_vecino_y_vuelve_a_la_pagina(self):
        antigua, version = gtk_menor_que(4, 14)
        if not antigua:
            self.skipTest(f"GTK {version}: bajo weston, Left y Right desde un menú abierto con el "
                          "ratón aún cierran los menús (no resuelto en GTK 4.18)")
        with velmor_e2e.Escenario(self.id(), pantalla=False) as e, WestonSobreX(e) as w:
            e.servidor.ruta("/", cuerpo=PAGINA_DE_TEXTO)
            velmor = e.arrancar_velmor(entorno_extra=w.entorno())

            def clic():
                w.clic(128, 12)
                # The hand leaves the bar. With the pointer left resting on a title, Right
                # under weston closes the menus instead: not handled yet.
                w.apuntar(700, 600)

            # Fewer steps than under X11: both ways, and the first menu reached from Edit.
            self.recorrer(e, velmor, clic, w.pulsar, w.escribir,
                          (("Right", "View"), ("Left", "Edit"), ("Left", "File")))


@velmor_e2e.solo_x11  # the screenshot and the first frames are read from the X server
class TemaOscuro(unittest.TestCase):
    def test_con_gtk_theme_oscuro_la_barra_de_menus_se_lee(self):
        with velmor_e2e.Escenario(self.id(), servidor="parado") as e:
            velmor, arbol = arrancar_sin_red(e, {"GTK_THEME": "Adwaita:dark"})
            ventana = e.ventana("Velmor", pid=velmor.pid)
            g = ventana.geometria()
            e.esperar_color(g.x + g.ancho // 2, g.y + g.alto - 20, PAGINA["oscuro"], "pagina")
            # The bar's strip: its ground is its commonest colour, its text the colour that
            # differs from the ground the most.
            ruta = e.captura("barra")
            franja = [c for fila in pixeles(ruta, g.x, g.y, 400, 24) for c in fila]
            fondo = max(set(franja), key=franja.count)
            texto = max(set(franja), key=lambda c: contraste(c, fondo))
            self.assertGreaterEqual(contraste(texto, fondo), 4.5, (texto, fondo))
            self.assertTrue(velmor.vivo())


if __name__ == "__main__":
    unittest.main()
