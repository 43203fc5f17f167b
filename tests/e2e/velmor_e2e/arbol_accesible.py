"""What a screen reader reads of a program: its accessible tree through AT-SPI (pyatspi), as
JSON on standard output. Run by `accesibilidad.arbol()` in a scenario's environment (its own
session bus, whose accessibility bus at-spi2-core starts on demand), never imported by a test:
pyatspi binds to one bus for the life of the process, and each scenario has a bus of its own.

    python3 arbol_accesible.py PID        # the tree of the application whose process is PID

Each node: role, name, description, states (sorted), its text (where it has the text
interface), the key binding of its first action and the names of its actions, the toolkit's own name for the widget's class where the toolkit says
it ("toolkit-class" attribute, if any), and children. A PID with no application on the bus
prints null.
"""

import json
import sys

import pyatspi

HIJOS_COMO_MUCHO = 200  # a page's table of a thousand rows would be read without end


def rol(accesible):
    """The role's name, the same on every release: at-spi2-core renamed "push button" to
    "button" (Debian 13), the one role whose name changed between Debian 12 and 13."""
    if accesible.getRole() == pyatspi.ROLE_PUSH_BUTTON:
        return "push button"
    return accesible.getRoleName()


def nodo(accesible, profundidad=0):
    if accesible is None or profundidad > 40:
        return None
    try:
        estados = sorted(pyatspi.stateToString(s) for s in accesible.getState().getStates())
    except Exception:  # noqa: BLE001 - an object gone between two calls
        estados = []
    datos = {
        "rol": rol(accesible),
        "nombre": accesible.name or "",
        "descripcion": accesible.description or "",
        "estados": estados,
        "atajo": "",
        "acciones": [],
        "hijos": [],
    }
    try:
        acciones = accesible.queryAction()
        datos["acciones"] = [acciones.getName(i) for i in range(acciones.nActions)]
        if acciones.nActions:
            atajo = acciones.getKeyBinding(0) or ""
            # GTK says VoidSymbol for "no key"
            datos["atajo"] = "" if atajo in ("<VoidSymbol>", "VoidSymbol") else atajo
    except NotImplementedError:
        pass
    except Exception:  # noqa: BLE001
        pass
    try:
        texto = accesible.queryText()
        datos["texto"] = texto.getText(0, min(texto.characterCount, 2000))
    except NotImplementedError:
        datos["texto"] = ""
    except Exception:  # noqa: BLE001
        datos["texto"] = ""
    try:
        atributos = dict(a.split(":", 1) for a in accesible.getAttributes() if ":" in a)
        datos["atributos"] = atributos
    except Exception:  # noqa: BLE001
        datos["atributos"] = {}
    try:
        cuantos = min(accesible.childCount, HIJOS_COMO_MUCHO)
    except Exception:  # noqa: BLE001
        cuantos = 0
    for i in range(cuantos):
        try:
            hijo = accesible.getChildAtIndex(i)
        except Exception:  # noqa: BLE001
            continue
        visto = nodo(hijo, profundidad + 1)
        if visto is not None:
            datos["hijos"].append(visto)
    return datos


def principal():
    pid = int(sys.argv[1])
    escritorio = pyatspi.Registry.getDesktop(0)
    for i in range(escritorio.childCount):
        aplicacion = escritorio.getChildAtIndex(i)
        try:
            if aplicacion is not None and aplicacion.get_process_id() == pid:
                json.dump(nodo(aplicacion), sys.stdout)
                return 0
        except Exception:  # noqa: BLE001 - an application that left the bus meanwhile
            continue
    json.dump(None, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(principal())
