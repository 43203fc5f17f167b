"""A program started by a scenario: its output, its exit status, its process tree.

Standard output and error go to files (never pipes, so a chatty program cannot block on a
full pipe), and the program leads a process group of its own, so ending it ends its helpers
too. WebKit's sandboxed processes may leave that group; the scenario's sweep of the whole
namespace catches them.
"""

import os
import re
import signal
import subprocess
import time

from . import comun


class Proceso:
    def __init__(self, orden, entorno, carpeta, nombre):
        self.orden = list(orden)
        self.nombre = nombre
        self._ruta_salida = os.path.join(carpeta, f"{nombre}.stdout")
        self._ruta_errores = os.path.join(carpeta, f"{nombre}.stderr")
        with open(self._ruta_salida, "wb") as salida, open(self._ruta_errores, "wb") as errores:
            self.inicio = time.monotonic()
            self._popen = subprocess.Popen(self.orden, env=entorno, cwd=carpeta,
                                           stdin=subprocess.DEVNULL, stdout=salida,
                                           stderr=errores, start_new_session=True)
        self.pid = self._popen.pid

    def __repr__(self):
        return f"Proceso({self.nombre}, pid={self.pid})"

    @property
    def estado(self):
        """The exit status, or None while it runs (negative: killed by that signal)."""
        return self._popen.poll()

    def vivo(self):
        return self._popen.poll() is None

    def salida(self):
        return _leer(self._ruta_salida)

    def errores(self):
        return _leer(self._ruta_errores)

    def esperar_salida(self, tiempo=comun.ESPERA_NORMAL):
        """Waits for the program to end and returns its exit status."""
        try:
            return self._popen.wait(timeout=comun.plazo(tiempo))
        except subprocess.TimeoutExpired:
            raise comun.TiempoAgotado(
                f"{self.nombre} no terminó en {comun.plazo(tiempo):.0f} s") from None

    def esperar_linea(self, patron, tiempo=comun.ESPERA_NORMAL, en="salida"):
        """Waits for a line of standard output (or of errors, en="errores") matching the
        regular expression `patron`, and returns the match."""
        leer = self.salida if en == "salida" else self.errores
        expresion = re.compile(patron, re.M)

        def buscar():
            m = expresion.search(leer())
            if m is None and not self.vivo():
                m = expresion.search(leer())
                if m is None:
                    raise AssertionError(f"{self.nombre} terminó ({self.estado}) sin escribir "
                                         f"{patron!r}; salida:\n{leer()[-3000:]}")
            return m

        return comun.esperar_hasta(buscar, tiempo, que=f"{patron!r} en {en} de {self.nombre}")

    def descendientes(self):
        """Pids of the program and of every process below it, read from /proc."""
        hijos = {}
        for entrada in os.listdir("/proc"):
            if entrada.isdigit():
                try:
                    with open(f"/proc/{entrada}/stat") as f:
                        padre = int(f.read().rsplit(")", 1)[1].split()[1])
                except (OSError, IndexError, ValueError):
                    continue
                hijos.setdefault(padre, []).append(int(entrada))
        vistos, pendientes = [], [self.pid]
        while pendientes:
            pid = pendientes.pop()
            vistos.append(pid)
            pendientes.extend(hijos.get(pid, []))
        return vistos

    def senal(self, senal):
        """Sends a signal to the program's process group."""
        try:
            os.killpg(self.pid, senal)
        except ProcessLookupError:
            pass

    def terminar(self, gracia=5.0):
        """Ends the program and its process group: SIGTERM, then SIGKILL after `gracia`."""
        if self.vivo():
            self.senal(signal.SIGTERM)
            try:
                self._popen.wait(timeout=gracia)
            except subprocess.TimeoutExpired:
                pass
        self.senal(signal.SIGKILL)
        try:
            self._popen.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass


def _leer(ruta):
    try:
        with open(ruta, "rb") as f:
            return f.read().decode(errors="replace")
    except FileNotFoundError:
        return ""
