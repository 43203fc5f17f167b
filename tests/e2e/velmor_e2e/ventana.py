"""Finding a top-level window on the scenario's display and acting on it as a user or a
window manager would: its title, geometry and size hints; keys; resize attempts; a polite
close request; screenshots.

The close request is the WM_DELETE_WINDOW client message a window manager sends when the
user clicks a frame's close button. It is sent with libX11 through ctypes, because no tool
in Debian's xdotool 3.20160805 sends it (its windowclose destroys the window, which is not
what a user can do), and it needs no window manager to be running.
"""

import ctypes
import ctypes.util
import dataclasses
import os
import re
import subprocess
import time

from . import comun


@dataclasses.dataclass(frozen=True)
class Geometria:
    x: int
    y: int
    ancho: int
    alto: int

    @property
    def tamano(self):
        return (self.ancho, self.alto)


class Ventana:
    def __init__(self, pantalla, id_x):
        self.pantalla = pantalla
        self.id = id_x

    def __repr__(self):
        return f"Ventana(0x{self.id:x})"

    # --- reading ---------------------------------------------------------------------------

    def existe(self):
        r = subprocess.run(["xwininfo", "-id", str(self.id)], env=self.pantalla._entorno_x(),
                           capture_output=True, text=True)
        return r.returncode == 0 and "IsViewable" in r.stdout

    def geometria(self):
        """Position and size of the window's own X window (the client area: a manager's frame,
        when there is one, is outside it)."""
        texto = self.pantalla.ejecutar("xwininfo", "-id", str(self.id))

        def campo(nombre):
            return int(re.search(rf"{nombre}:\s+(-?\d+)", texto).group(1))

        return Geometria(campo("Absolute upper-left X"), campo("Absolute upper-left Y"),
                         campo("Width"), campo("Height"))

    def marco(self):
        """Position and size of the window together with a manager's frame: the window's
        ancestor just below the root (the window itself when no manager runs)."""
        actual = self.id
        while True:
            texto = self.pantalla.ejecutar("xwininfo", "-tree", "-id", str(actual))
            raiz = int(re.search(r"Root window id: (0x[0-9a-f]+)", texto).group(1), 16)
            padre = int(re.search(r"Parent window id: (0x[0-9a-f]+)", texto).group(1), 16)
            if padre == raiz:
                return Ventana(self.pantalla, actual).geometria()
            actual = padre

    def clic_en_cerrar_del_marco(self):
        """Clicks the close button of openbox's frame (gestor_de_ventanas=True), as a user
        would: the rightmost button of the title bar in openbox's default theme."""
        m = self.marco()
        self.pantalla.clic(m.x + m.ancho - 10, m.y + 10)

    def titulo(self):
        return self.pantalla.ejecutar("xdotool", "getwindowname", str(self.id)).rstrip("\n")

    def pid(self):
        texto = self.pantalla.xprop("-id", str(self.id), "_NET_WM_PID")
        m = re.search(r"= (\d+)", texto)
        return int(m.group(1)) if m else None

    def tamano_minimo(self):
        """The minimum size the client declares in WM_NORMAL_HINTS, or None."""
        texto = self.pantalla.xprop("-id", str(self.id), "WM_NORMAL_HINTS")
        m = re.search(r"minimum size: (\d+) by (\d+)", texto)
        return (int(m.group(1)), int(m.group(2))) if m else None

    def esperar_tamano(self, condicion, tiempo=comun.ESPERA_NORMAL, calma=0.5):
        """Waits until the size satisfies condicion((w, h)) and has stayed put for `calma`
        seconds (a client may answer a configure with a second resize), and returns it."""
        visto = [None, 0.0]

        def estable():
            tamano = self.geometria().tamano
            if tamano != visto[0]:
                visto[0], visto[1] = tamano, time.monotonic()
                return None
            return (time.monotonic() - visto[1] >= calma and condicion(tamano)) and tamano

        return comun.esperar_hasta(estable, tiempo, intervalo=0.1,
                                   que=f"un tamaño estable que cumpla la condición ({self})")

    # --- acting ----------------------------------------------------------------------------

    def teclas(self, *combinaciones):
        """Sends key combinations (xdotool names: "ctrl+w", "Return", "alt+F4") to the window."""
        salida = subprocess.run(["xdotool", "key", "--window", str(self.id), *combinaciones],
                                env=self.pantalla._entorno_x(), capture_output=True, text=True)
        # A key that closes the window makes the release that follows it fail with BadWindow;
        # that is only an error while the window is still there.
        if salida.returncode != 0 and self.existe():
            raise RuntimeError(f"xdotool key falló: {salida.stderr.strip()}")

    def escribir(self, texto):
        self.pantalla.ejecutar("xdotool", "type", "--window", str(self.id), texto)

    def enfocar(self):
        self.pantalla.ejecutar("xdotool", "windowfocus", "--sync", str(self.id), comprobar=False)

    def clic(self, x, y, boton=1):
        """Moves the pointer to (x, y) inside the window and clicks."""
        self.pantalla.ejecutar("xdotool", "mousemove", "--window", str(self.id), str(x), str(y),
                               "click", str(boton))

    def redimensionar(self, ancho, alto):
        """Asks for a new size as a user dragging the border would; the window may refuse it.
        Read the outcome with esperar_tamano."""
        self.pantalla.ejecutar("xdotool", "windowsize", str(self.id), str(ancho), str(alto))

    def pedir_cierre(self):
        """Sends WM_DELETE_WINDOW, what a window manager sends for the close button."""
        _enviar_wm_delete_window(self.pantalla.display, self.id)

    def captura(self, ruta):
        os.makedirs(os.path.dirname(ruta) or ".", exist_ok=True)
        self.pantalla.ejecutar("import", "-window", str(self.id), ruta)
        return ruta


def buscar(pantalla, titulo, pid=None, tiempo=comun.ESPERA_NORMAL):
    """Waits for a viewable window whose title is exactly `titulo` (and whose _NET_WM_PID is
    `pid`, when given) and returns it."""
    patron = "^" + re.escape(titulo) + "$"

    def encontrar():
        orden = ["xdotool", "search", "--onlyvisible", "--name", patron]
        if pid is not None:
            # xdotool joins its conditions with "or" unless told --all.
            orden[2:2] = ["--all", "--pid", str(pid)]
        ids = pantalla.ejecutar(*orden, comprobar=False).split()
        return Ventana(pantalla, int(ids[0])) if ids else None

    return comun.esperar_hasta(encontrar, tiempo, intervalo=0.1,
                               que=f"una ventana titulada {titulo!r}")


# --- WM_DELETE_WINDOW through libX11 -------------------------------------------------------

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("relleno", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33
_NO_EVENT_MASK = 0


def _libx11():
    nombre = ctypes.util.find_library("X11") or "libX11.so.6"
    x = ctypes.CDLL(nombre)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(_XEvent)]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler.restype = ctypes.c_void_p
    x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    return x


# libX11's default error handler ends the process. A close request that arrives after the
# window has gone (a second click on the close button while the first one closes it) fails
# with BadWindow, which for a user is nothing at all: the handler ignores it.
_ManejadorDeErrores = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignorar_errores_de_x = _ManejadorDeErrores(lambda _conexion, _error: 0)


def _enviar_wm_delete_window(display, ventana):
    x = _libx11()
    conexion = x.XOpenDisplay(display.encode())
    if not conexion:
        raise RuntimeError(f"no se pudo abrir la pantalla {display}")
    anterior = x.XSetErrorHandler(ctypes.cast(_ignorar_errores_de_x, ctypes.c_void_p))
    try:
        evento = _XEvent()
        evento.xclient.type = _CLIENT_MESSAGE
        evento.xclient.window = ventana
        evento.xclient.message_type = x.XInternAtom(conexion, b"WM_PROTOCOLS", 0)
        evento.xclient.format = 32
        evento.xclient.l[0] = x.XInternAtom(conexion, b"WM_DELETE_WINDOW", 0)
        evento.xclient.l[1] = 0  # CurrentTime
        if not x.XSendEvent(conexion, ventana, 0, _NO_EVENT_MASK, ctypes.byref(evento)):
            raise RuntimeError("XSendEvent falló")
        x.XSync(conexion, 0)
    finally:
        x.XCloseDisplay(conexion)
        x.XSetErrorHandler(anterior)
