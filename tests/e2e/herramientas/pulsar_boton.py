#!/usr/bin/python3
"""Presses a push button the way a screen reader's user does, through AT-SPI: the first
button so named of the application whose process is PID. Run by Debian's Python in the
scenario's environment (see velmor_e2e/accesibilidad.py).

    pulsar_boton.py PID NAME

Prints "pulsado", "sin respuesta" (the press went out and the program never answered it: one
that ends on it may go before its answer does) or "no está" (no such button).
"""

import sys

import pyatspi


def buscar(accesible, nombre, profundidad=0):
    if accesible is None or profundidad > 40:
        return None
    try:
        # "push button" under GTK 4.8, "button" under 4.18
        if accesible.getRoleName() in ("push button", "button") and accesible.name == nombre:
            return accesible
        hijos = [accesible.getChildAtIndex(i) for i in range(min(accesible.childCount, 200))]
    except Exception:  # noqa: BLE001 - an object gone between two calls
        return None
    for hijo in hijos:
        hallado = buscar(hijo, nombre, profundidad + 1)
        if hallado is not None:
            return hallado
    return None


def principal():
    pid, nombre = int(sys.argv[1]), sys.argv[2]
    escritorio = pyatspi.Registry.getDesktop(0)
    for i in range(escritorio.childCount):
        aplicacion = escritorio.getChildAtIndex(i)
        try:
            if aplicacion is None or aplicacion.get_process_id() != pid:
                continue
        except Exception:  # noqa: BLE001
            continue
        boton = buscar(aplicacion, nombre)
        if boton is None:
            break
        try:
            boton.queryAction().doAction(0)
        except Exception:  # noqa: BLE001 - see the module's comment
            print("sin respuesta")
            return 0
        print("pulsado")
        return 0
    print("no está")
    return 0


if __name__ == "__main__":
    sys.exit(principal())
