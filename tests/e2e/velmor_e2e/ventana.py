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
import select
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
        """Sends key combinations (xdotool names: "ctrl+w", "Return", "alt+F4") to the window,
        and leaves no key held afterwards (see soltar_teclas)."""
        try:
            salida = subprocess.run(["xdotool", "key", "--window", str(self.id), *combinaciones],
                                    env=self.pantalla._entorno_x(), capture_output=True,
                                    text=True)
        finally:
            soltar_teclas(self.pantalla.display)
        # A key that closes the window makes the release that follows it fail with BadWindow;
        # that is only an error while the window is still there.
        if salida.returncode != 0 and self.existe():
            raise RuntimeError(f"xdotool key falló: {salida.stderr.strip()}")

    def escribir(self, texto):
        try:
            self.pantalla.ejecutar("xdotool", "type", "--window", str(self.id), texto)
        finally:
            soltar_teclas(self.pantalla.display)

    def enfocar(self):
        self.pantalla.ejecutar("xdotool", "windowfocus", "--sync", str(self.id), comprobar=False)

    def clic(self, x, y, boton=1):
        """Moves the pointer to (x, y) inside the window and clicks."""
        self.pantalla.ejecutar("xdotool", "mousemove", "--window", str(self.id), str(x), str(y),
                               "click", str(boton))

    def apuntar(self, x, y):
        """Moves the pointer to (x, y) inside the window, without a click."""
        self.pantalla.ejecutar("xdotool", "mousemove", "--window", str(self.id), str(x), str(y))

    def redimensionar(self, ancho, alto):
        """Asks for a new size as a user dragging the border would; the window may refuse it.
        Read the outcome with esperar_tamano."""
        self.pantalla.ejecutar("xdotool", "windowsize", str(self.id), str(ancho), str(alto))

    def pedir_cierre(self):
        """Sends WM_DELETE_WINDOW, what a window manager sends for the close button."""
        _enviar_wm_delete_window(self.pantalla.display, self.id)

    def abrir_sondeo(self):
        """A connection that pings the window as a window manager does (_NET_WM_PING), to tell
        whether its main loop answers: `sondeo.ping(tiempo)` gives the seconds the answer took,
        or None when none came in `tiempo` seconds. Close it with `sondeo.cerrar()`."""
        return _Sondeo(self.pantalla.display, self.id)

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
        ids = pantalla.buscar_ventanas(*orden[2:])
        return Ventana(pantalla, ids[0]) if ids else None

    return comun.esperar_hasta(encontrar, tiempo, intervalo=0.1,
                               que=f"una ventana titulada {titulo!r}")


# --- keys left held ------------------------------------------------------------------------

def soltar_teclas(display):
    """Releases every key the X server holds down, through XTEST, and returns their keycodes.

    xdotool sends keys to the window that has the input focus through XTEST, so they are the
    server's real keyboard: when the window closes between a modifier's press and its release
    (ctrl+w, ctrl+q), xdotool stops at the error and the modifier stays down for everything
    that follows on that display, a later launch of the program included."""
    x = _libx11()
    xtst = _libxtst()
    conexion = x.XOpenDisplay(display.encode())
    if not conexion:
        raise RuntimeError(f"no se pudo abrir la pantalla {display}")
    try:
        mapa = (ctypes.c_char * 32)()
        x.XQueryKeymap(conexion, mapa)
        pulsadas = [byte * 8 + bit for byte, valor in enumerate(mapa.raw)
                    for bit in range(8) if valor & (1 << bit)]
        _ERRORES_DE_X.clear()
        for codigo in pulsadas:
            xtst.XTestFakeKeyEvent(conexion, codigo, 0, 0)
        x.XSync(conexion, 0)
        if _ERRORES_DE_X:
            raise RuntimeError(f"error de X al soltar las teclas {pulsadas}: {_ERRORES_DE_X}")
        return pulsadas
    finally:
        x.XCloseDisplay(conexion)


def _libxtst():
    nombre = ctypes.util.find_library("Xtst") or "libXtst.so.6"
    xtst = ctypes.CDLL(nombre)
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
    return xtst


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


_ERRORES_DE_X = []  # (error_code, resourceid) of each X error since the last _hablar_con_x
_BAD_WINDOW = 3


class _XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


_MANEJADOR_DE_ERRORES = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                         ctypes.POINTER(_XErrorEvent))


@_MANEJADOR_DE_ERRORES
def _anotar_error(_conexion, error):
    # Xlib's own handler ends the whole process on any error, the test run with it.
    _ERRORES_DE_X.append((error.contents.error_code, error.contents.resourceid))
    return 0


_libx11_cargada = None


def _libx11():
    global _libx11_cargada
    if _libx11_cargada is not None:
        return _libx11_cargada
    nombre = ctypes.util.find_library("X11") or "libX11.so.6"
    x = ctypes.CDLL(nombre)
    x.XSetErrorHandler.restype = ctypes.c_void_p
    x.XSetErrorHandler.argtypes = [_MANEJADOR_DE_ERRORES]
    x.XSetErrorHandler(_anotar_error)
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(_XEvent)]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
    _libx11_cargada = x
    return x


_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _Sondeo:
    """The window manager's ping: a _NET_WM_PING client message to the window, which GTK answers
    from its main loop by sending it back to the root window. The connection listens on the root
    for it, so it needs no window manager (and must not run beside one that pings too)."""

    def __init__(self, display, ventana):
        self.x = _libx11()
        self.ventana = ventana
        self.conexion = self.x.XOpenDisplay(display.encode())
        if not self.conexion:
            raise RuntimeError(f"no se pudo abrir la pantalla {display}")
        self.raiz = self.x.XDefaultRootWindow(self.conexion)
        self.x.XSelectInput(self.conexion, self.raiz, _SUBSTRUCTURE_NOTIFY_MASK)
        self.protocolos = self.x.XInternAtom(self.conexion, b"WM_PROTOCOLS", 0)
        self.atomo_ping = self.x.XInternAtom(self.conexion, b"_NET_WM_PING", 0)
        self.siguiente = 1

    def ping(self, tiempo):
        marca = self.siguiente
        self.siguiente += 1
        evento = _XEvent()
        evento.xclient.type = _CLIENT_MESSAGE
        evento.xclient.window = self.ventana
        evento.xclient.message_type = self.protocolos
        evento.xclient.format = 32
        evento.xclient.l[0] = self.atomo_ping
        evento.xclient.l[1] = marca  # the timestamp, which the answer carries back
        evento.xclient.l[2] = self.ventana
        inicio = time.monotonic()
        self.x.XSendEvent(self.conexion, self.ventana, 0, _NO_EVENT_MASK, ctypes.byref(evento))
        self.x.XFlush(self.conexion)
        descriptor = self.x.XConnectionNumber(self.conexion)
        while True:
            while self.x.XPending(self.conexion) > 0:
                recibido = _XEvent()
                self.x.XNextEvent(self.conexion, ctypes.byref(recibido))
                c = recibido.xclient
                if (c.type == _CLIENT_MESSAGE and c.message_type == self.protocolos
                        and c.l[0] == self.atomo_ping and c.l[1] == marca):
                    return time.monotonic() - inicio
            queda = inicio + tiempo - time.monotonic()
            if queda <= 0:
                return None
            select.select([descriptor], [], [], queda)

    def cerrar(self):
        self.x.XCloseDisplay(self.conexion)


def _enviar_wm_delete_window(display, ventana):
    x = _libx11()
    conexion = x.XOpenDisplay(display.encode())
    if not conexion:
        raise RuntimeError(f"no se pudo abrir la pantalla {display}")
    try:
        evento = _XEvent()
        evento.xclient.type = _CLIENT_MESSAGE
        evento.xclient.window = ventana
        evento.xclient.message_type = x.XInternAtom(conexion, b"WM_PROTOCOLS", 0)
        evento.xclient.format = 32
        evento.xclient.l[0] = x.XInternAtom(conexion, b"WM_DELETE_WINDOW", 0)
        evento.xclient.l[1] = 0  # CurrentTime
        _ERRORES_DE_X.clear()
        if not x.XSendEvent(conexion, ventana, 0, _NO_EVENT_MASK, ctypes.byref(evento)):
            raise RuntimeError("XSendEvent falló")
        x.XSync(conexion, 0)
        # A window that an earlier request has closed already has nothing left to close.
        errores = [e for e in _ERRORES_DE_X if e != (_BAD_WINDOW, ventana)]
        if errores:
            raise RuntimeError(f"error de X al pedir el cierre de 0x{ventana:x}: {errores}")
    finally:
        x.XCloseDisplay(conexion)
