"""Prints, as JSON, every path of the accessible tree of the application whose process is
argv[1], as AT-SPI gives it to a screen reader: a list of paths, each a list of
[role, name] from the application down. Run with the scenario's session bus (its
DBUS_SESSION_BUS_ADDRESS), through which the accessibility bus is found."""

import json
import sys

import pyatspi

PROFUNDIDAD = 40


def recorrer(nodo, camino, caminos, vistos):
    try:
        paso = [nodo.getRoleName(), nodo.name or ""]
        hijos = nodo.childCount
    except Exception:  # a node that went away while it was read
        return
    camino = camino + [paso]
    caminos.append(camino)
    if len(camino) >= PROFUNDIDAD:
        return
    for i in range(min(hijos, 500)):
        try:
            hijo = nodo.getChildAtIndex(i)
        except Exception:
            continue
        if hijo is None:
            continue
        clave = hash(hijo)
        if clave in vistos:
            continue
        vistos.add(clave)
        recorrer(hijo, camino, caminos, vistos)


def main():
    pid = int(sys.argv[1])
    caminos = []
    for aplicacion in pyatspi.Registry.getDesktop(0):
        if aplicacion is None:
            continue
        try:
            if aplicacion.get_process_id() != pid:
                continue
        except Exception:
            continue
        recorrer(aplicacion, [], caminos, set())
    json.dump(caminos, sys.stdout)


if __name__ == "__main__":
    main()
