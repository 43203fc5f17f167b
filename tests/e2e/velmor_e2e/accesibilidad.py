"""A program's accessible tree as a screen reader gets it (AT-SPI, on the scenario's own
session bus), read by a separate Python that runs arbol_accesible.py in the scenario's
environment.

    arbol = accesibilidad.esperar_arbol(e, velmor.pid, lambda a: a.buscar(rol="frame"))
    for n in arbol.nodos(): ...
    arbol.enfocado()   # the node whose states say "focused", or None
"""

import json
import os
import subprocess
import unittest

from . import comun

GUION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "arbol_accesible.py")


def disponible():
    """Whether pyatspi can be imported by Debian's Python (python3-pyatspi)."""
    return subprocess.run(["/usr/bin/python3", "-c", "import pyatspi"],
                          capture_output=True).returncode == 0


class Nodo:
    def __init__(self, datos, padre=None):
        self.rol = datos["rol"]
        self.nombre = datos["nombre"]
        self.descripcion = datos["descripcion"]
        self.estados = set(datos["estados"])
        self.atajo = datos["atajo"]
        self.acciones = datos["acciones"]
        self.atributos = datos.get("atributos", {})
        self.contenido = datos.get("texto", "")  # its text, where it has the text interface
        self.padre = padre
        self.hijos = [Nodo(h, self) for h in datos["hijos"]]

    def nodos(self):
        """This node and every node under it, depth first."""
        yield self
        for hijo in self.hijos:
            yield from hijo.nodos()

    def buscar(self, rol=None, nombre=None, condicion=None):
        for n in self.nodos():
            if ((rol is None or n.rol == rol) and (nombre is None or n.nombre == nombre) and
                    (condicion is None or condicion(n))):
                return n
        return None

    def todos(self, rol=None, condicion=None):
        return [n for n in self.nodos()
                if (rol is None or n.rol == rol) and (condicion is None or condicion(n))]

    def enfocado(self):
        return self.buscar(condicion=lambda n: "focused" in n.estados)

    def camino(self):
        """Role and name of every node from the application down to this one."""
        partes = []
        n = self
        while n is not None:
            partes.append(f"[{n.rol}] {n.nombre!r}")
            n = n.padre
        return " › ".join(reversed(partes))

    def texto(self, sangria=0):
        """The tree as a person reads it, one node a line, for failure messages."""
        lineas = ["  " * sangria + f"[{self.rol}] {self.nombre!r}" +
                  (f" ({self.descripcion!r})" if self.descripcion else "") +
                  (f" <{self.atajo}>" if self.atajo else "") +
                  (" *" if "focused" in self.estados else "")]
        for hijo in self.hijos:
            lineas.append(hijo.texto(sangria + 1))
        return "\n".join(lineas)

    def __repr__(self):
        return self.camino()


def arbol(e, pid):
    """The accessible tree of the application whose process is `pid`, or None while it is not
    on the accessibility bus."""
    if not disponible():
        raise unittest.SkipTest("sin python3-pyatspi (scripts/install-test-deps.sh lo instala)")
    hecho = subprocess.run(["/usr/bin/python3", GUION, str(pid)], env=e.entorno(),
                           capture_output=True, timeout=comun.plazo(60))
    errores = hecho.stderr.decode(errors="replace")
    if hecho.returncode != 0 and "accessibility bus" in errores:
        return None  # the bus is still being started by the first program that asked for it
    if hecho.returncode != 0:
        raise AssertionError("no se pudo leer el árbol accesible: " +
                             errores[-2000:])
    datos = json.loads(hecho.stdout.decode() or "null")
    return None if datos is None else Nodo(datos)


def esperar_arbol(e, pid, condicion=lambda a: True, que="el árbol accesible",
                  tiempo=comun.ESPERA_NORMAL):
    """The application's tree once `condicion(tree)` holds; on time-out, the failure shows the
    last tree read."""
    visto = [None]

    def listo():
        a = arbol(e, pid)
        visto[0] = a
        return a if a is not None and condicion(a) else None

    try:
        return comun.esperar_hasta(listo, tiempo=tiempo, intervalo=0.3, que=que)
    except comun.TiempoAgotado as error:
        ultimo = visto[0].texto() if visto[0] is not None else "(la aplicación no está en el bus)"
        raise comun.TiempoAgotado(f"{error}\nÚltimo árbol:\n{ultimo}") from None
