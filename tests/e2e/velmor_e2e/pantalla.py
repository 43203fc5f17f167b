"""A private X display (Xvfb) for one scenario, and optionally a window manager on it.

Xvfb picks a free display number itself (-displayfd) and writes it once it accepts clients,
so there is no sleep. Its socket file lives in the namespace's private /tmp/.X11-unix (see
espacio), it takes no lock file in the shared /tmp (-nolock), and the keymap it compiles at
start goes to a folder of the namespace's own too (espacio again): runs side by side never
meet, and each usually gets display :0.

The keyboard does not repeat (-r). xdotool presses and releases a key a few milliseconds
apart, but on a loaded machine the server may deal with the release only after a stall of
xdotool or of itself; past the repeat delay (660 ms) the server sends the key again, and
"c" typed once reaches the page as "cc". A test that waits for an exact text then waits in
vain.

Without a window manager (the default) windows are undecorated and placed at 0,0; a
client's own size limits still hold, because GTK answers a too-small configure by resizing
itself back to its minimum. What needs a manager: a close button on a frame, focus
following, and the _NET_CLOSE_WINDOW path of `wmctrl -c`. With gestor_de_ventanas=True the
scenario runs openbox.
"""

import os
import re
import select
import shutil
import socket
import subprocess
import time

from . import comun


class PantallaNoDisponible(RuntimeError):
    pass


class Pantalla:
    x11 = True

    def __init__(self, carpeta, ancho=1600, alto=1000, gestor_de_ventanas=False):
        self._carpeta = carpeta
        self._ancho, self._alto = ancho, alto
        self._gestor = gestor_de_ventanas
        self._xvfb = None
        self._openbox = None
        self.numero = None

    @property
    def display(self):
        return f":{self.numero}"

    def arrancar(self):
        if shutil.which("Xvfb") is None:
            raise PantallaNoDisponible("falta Xvfb (paquete xvfb)")
        leer, escribir = os.pipe()
        ruta_del_registro = os.path.join(self._carpeta, "xvfb.log")
        registro = open(ruta_del_registro, "wb")
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(escribir), "-screen", "0",
             f"{self._ancho}x{self._alto}x24", "-nolisten", "tcp", "-noreset", "-nolock", "-r"],
            pass_fds=(escribir,), stdin=subprocess.DEVNULL, stdout=registro,
            stderr=subprocess.STDOUT, start_new_session=True)
        os.close(escribir)
        registro.close()
        texto = b""
        limite = time.monotonic() + comun.plazo(30)
        try:
            while not texto.endswith(b"\n"):
                quedan = limite - time.monotonic()
                if quedan <= 0 or self._xvfb.poll() is not None:
                    # The scenario's folder goes when it ends, the log with it: the message
                    # carries what Xvfb said.
                    como = (f"terminó con estado {self._xvfb.returncode}"
                            if self._xvfb.poll() is not None
                            else f"no dio su número en {comun.plazo(30):.0f} s")
                    with open(ruta_del_registro, errors="replace") as f:
                        dicho = f.read()[-2000:].strip()
                    raise PantallaNoDisponible(f"Xvfb no arrancó ({como}):\n{dicho}")
                listos, _, _ = select.select([leer], [], [], quedan)
                if listos:
                    trozo = os.read(leer, 64)
                    if not trozo:
                        continue
                    texto += trozo
        finally:
            os.close(leer)
        self.numero = int(texto.strip())
        if self._gestor:
            self._arrancar_gestor()
        return self

    def _arrancar_gestor(self):
        if shutil.which("openbox") is None:
            raise PantallaNoDisponible("falta openbox (scripts/install-test-deps.sh lo instala)")
        casa = os.path.join(self._carpeta, "openbox")
        os.makedirs(os.path.join(casa, "openbox"), exist_ok=True)
        # openbox's own settings, but without the iconify animation: a window asked back while
        # the animation still runs ends up minimized all the same, a race no user can hit.
        with open("/etc/xdg/openbox/rc.xml") as f:
            ajustes = f.read()
        with open(os.path.join(casa, "openbox", "rc.xml"), "w") as f:
            f.write(ajustes.replace("<animateIconify>yes</animateIconify>",
                                    "<animateIconify>no</animateIconify>"))
        entorno = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.display,
                   "HOME": casa, "XDG_CONFIG_HOME": casa, "XDG_CACHE_HOME": casa}
        registro = open(os.path.join(self._carpeta, "openbox.log"), "wb")
        self._openbox = subprocess.Popen(["openbox", "--sm-disable"], env=entorno,
                                         stdin=subprocess.DEVNULL, stdout=registro,
                                         stderr=subprocess.STDOUT, start_new_session=True)
        registro.close()
        # A manager announces itself by owning the WM_S0 selection; _NET_SUPPORTING_WM_CHECK on
        # the root window appears once it does.
        comun.esperar_hasta(
            lambda: "window id" in self.xprop("-root", "_NET_SUPPORTING_WM_CHECK"),
            que="a que openbox tome la pantalla")

    def entorno(self):
        return {"DISPLAY": self.display}

    def xprop(self, *argumentos):
        r = subprocess.run(["xprop", *argumentos], env=self._entorno_x(), capture_output=True,
                           text=True)
        return r.stdout

    def _entorno_x(self):
        entorno = dict(os.environ)
        entorno["DISPLAY"] = self.display
        return entorno

    def ejecutar(self, *orden, comprobar=True):
        """Runs an X client (xdotool, xwininfo, ...) against this display; returns stdout."""
        r = subprocess.run(list(orden), env=self._entorno_x(), capture_output=True, text=True,
                           timeout=comun.plazo(30))
        if comprobar and r.returncode != 0:
            raise RuntimeError(f"{' '.join(orden)} falló ({r.returncode}): {r.stderr.strip()}")
        return r.stdout

    def captura(self, ruta):
        """Saves a PNG of the whole screen at `ruta` and returns the path."""
        os.makedirs(os.path.dirname(ruta) or ".", exist_ok=True)
        self.ejecutar("import", "-window", "root", ruta)
        return ruta

    def esperar_color(self, x, y, color, ruta, tiempo=comun.ESPERA_NORMAL):
        """Takes screenshots at `ruta` until the pixel (x, y) has `color` ("RRGGBB"), and
        returns the path. A finished load is not yet a painted frame: the web process paints
        a moment later, so a screenshot must wait for what it is meant to show."""
        color = color.upper()
        comun.esperar_hasta(
            lambda: color_de_pixel(self.captura(ruta), x, y) == color, tiempo, intervalo=0.2,
            que=f"el color {color} en ({x}, {y}) de la pantalla")
        return ruta

    def clic(self, x, y, boton=1):
        """Moves the pointer to (x, y) of the screen and clicks."""
        self.ejecutar("xdotool", "mousemove", "--sync", str(x), str(y), "click", str(boton))

    def buscar_ventanas(self, *criterios):
        """Ids of the windows `xdotool search CRITERIOS...` finds, in stacking order.

        xdotool walks the window tree one request at a time and dies on the BadWindow of a
        window destroyed meanwhile (a popup, a menu, another program's window), printing an
        X error and losing what it had found; such a walk proves nothing and is walked again."""
        for _ in range(100):
            r = subprocess.run(["xdotool", "search", *criterios], env=self._entorno_x(),
                               capture_output=True, text=True, timeout=comun.plazo(30))
            if "X Error" not in r.stderr:
                return [int(linea) for linea in r.stdout.split()]
            time.sleep(0.02)
        raise RuntimeError(f"xdotool search {' '.join(criterios)} no terminó sin errores de X: "
                           f"{r.stderr.strip()}")

    def emergentes(self):
        """Ids of the viewable override-redirect windows: menus and popovers, which GTK maps
        outside any window manager's frames."""
        hijos = re.findall(r"^\s+(0x[0-9a-f]+)",
                           self.ejecutar("xwininfo", "-root", "-children", comprobar=False), re.M)
        emergentes = []
        for hijo in hijos:
            r = subprocess.run(["xwininfo", "-id", hijo], env=self._entorno_x(),
                               capture_output=True, text=True)
            if "IsViewable" in r.stdout and "Override Redirect State: yes" in r.stdout:
                emergentes.append(int(hijo, 16))
        return emergentes

    def esperar_emergente(self, antes=(), tiempo=comun.ESPERA_NORMAL):
        """Waits for a menu or popover that is not among `antes` to be on screen (a click on
        its items before then is a click on whatever lies below) and returns its id."""
        return comun.esperar_hasta(
            lambda: next((i for i in self.emergentes() if i not in antes), None), tiempo,
            intervalo=0.1, que="un menú en la pantalla")

    def ventanas_visibles(self):
        """Ids of every viewable window that has a name, in stacking order."""
        return self.buscar_ventanas("--onlyvisible", "--name", ".")

    def parar(self):
        for proceso in (self._openbox, self._xvfb):
            if proceso is not None and proceso.poll() is None:
                proceso.terminate()
                try:
                    proceso.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    proceso.kill()
                    proceso.wait()
        self._openbox = self._xvfb = None


def color_de_pixel(ruta_png, x, y):
    """The colour of one pixel of a screenshot as "RRGGBB" (ImageMagick reads it)."""
    r = subprocess.run(["convert", ruta_png, "-format", f"%[hex:p{{{x},{y}}}]", "info:"],
                       capture_output=True, text=True, check=True)
    return r.stdout.strip().upper()[:6]


class PantallaWayland:
    """A headless Wayland compositor (weston's headless back end with its pixman renderer) for
    one scenario. Its socket lives in the scenario's XDG_RUNTIME_DIR (mode 0700), the folder
    the program is given too, so nothing outside the scenario can reach it.

    Weston draws no decorations for GTK 4 there, so GTK draws its own title bar; window
    positions are not exposed to clients and there is no xdotool: what a test observes under
    Wayland it observes through the page, the stand-in and the program's own output."""

    SOCKET = "velmor-wl"
    x11 = False

    def __init__(self, carpeta, tiempo_de_ejecucion, ancho=1600, alto=1000):
        self._carpeta = carpeta
        self._tiempo_de_ejecucion = tiempo_de_ejecucion
        self._ancho, self._alto = ancho, alto
        self._weston = None
        self.numero = None

    def arrancar(self):
        if shutil.which("weston") is None:
            raise PantallaNoDisponible("falta weston (scripts/install-test-deps.sh lo instala)")
        registro = os.path.join(self._carpeta, "weston.log")
        entorno = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                   "XDG_RUNTIME_DIR": self._tiempo_de_ejecucion,
                   "HOME": os.path.join(self._carpeta, "weston")}
        os.makedirs(entorno["HOME"], exist_ok=True)
        with open(registro, "wb") as salida:
            self._weston = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--use-pixman", "--no-config",
                 f"--width={self._ancho}", f"--height={self._alto}", f"--socket={self.SOCKET}",
                 "--idle-time=0", f"--log={registro}"],
                env=entorno, stdin=subprocess.DEVNULL, stdout=salida, stderr=subprocess.STDOUT,
                start_new_session=True)
        ruta = os.path.join(self._tiempo_de_ejecucion, self.SOCKET)

        def lista():
            if self._weston.poll() is not None:
                raise PantallaNoDisponible(f"weston terminó ({self._weston.returncode}); ver "
                                           + registro)
            # Listening, not merely bound: a connection is accepted.
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as prueba:
                try:
                    prueba.connect(ruta)
                    return True
                except OSError:
                    return False

        comun.esperar_hasta(lista, 30, que="a que weston escuche")
        return self

    def entorno(self):
        return {"WAYLAND_DISPLAY": self.SOCKET, "GDK_BACKEND": "wayland"}

    def parar(self):
        if self._weston is not None and self._weston.poll() is None:
            self._weston.terminate()
            try:
                self._weston.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._weston.kill()
                self._weston.wait()
        self._weston = None
