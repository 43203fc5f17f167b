"""Waiting, time-outs and the places a run keeps its files.

Every wait in the harness goes through esperar_hasta: it polls a condition with a generous
time-out, so a slow machine makes a run slower but never makes it fail. The time-outs can be
stretched as a whole with VELMOR_E2E_FACTOR_DE_ESPERA (for instance 3 under a sanitizer build).
"""

import os
import re
import tempfile
import time

ESPERA_NORMAL = 30.0


class TiempoAgotado(AssertionError):
    """A condition did not hold within its time-out. An AssertionError, so unittest reports
    it as a failure of the behaviour under test rather than as an error of the harness."""


def factor_de_espera():
    try:
        return max(1.0, float(os.environ.get("VELMOR_E2E_FACTOR_DE_ESPERA", "1")))
    except ValueError:
        return 1.0


def plazo(segundos):
    """The time-out actually used for a wait of the given nominal length."""
    return segundos * factor_de_espera()


def esperar_hasta(condicion, tiempo=ESPERA_NORMAL, intervalo=0.05, que="la condición"):
    """Polls condicion() until it returns a true value, and returns that value.

    Raises TiempoAgotado naming `que` if the (stretched) time-out passes first."""
    limite = time.monotonic() + plazo(tiempo)
    while True:
        valor = condicion()
        if valor:
            return valor
        if time.monotonic() >= limite:
            raise TiempoAgotado(f"tiempo agotado ({plazo(tiempo):.0f} s) esperando {que}")
        time.sleep(intervalo)


def carpeta_de_artefactos():
    """Where screenshots and logs of a run are kept: the build tree's folder when CTest runs
    the tests, a temporary folder otherwise. Never inside the source tree."""
    carpeta = os.environ.get("VELMOR_E2E_ARTEFACTOS") or os.path.join(
        tempfile.gettempdir(), "velmor-e2e-artefactos")
    os.makedirs(carpeta, exist_ok=True)
    return carpeta


def nombre_de_fichero(texto):
    """A test id such as 'test_x.Clase.test_y' made safe for a file or folder name."""
    return re.sub(r"[^A-Za-z0-9._-]+", "_", texto).strip("_") or "escenario"
