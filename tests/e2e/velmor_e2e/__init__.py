"""End-to-end harness for Velmor de escritorio: the real program, real WebKitGTK under Xvfb, a
local HTTPS stand-in for the web application, and a recorder in place of the desktop's
default handlers. Python's standard library only. tests/e2e/README.md shows how to use it.
"""

from .comun import TiempoAgotado, esperar_hasta, plazo
from .escenario import (DIRECCION_DE_LA_APLICACION, HOST_DE_LA_APLICACION, HOSTS_DE_PRUEBA,
                        Escenario, pantalla_wayland, solo_x11)
from .espacio import entrar
from .servidor import GUION_DE_INFORME, Peticion, Respuesta
from .ventana import Geometria, Ventana

__all__ = [
    "DIRECCION_DE_LA_APLICACION", "Escenario", "GUION_DE_INFORME", "Geometria",
    "HOST_DE_LA_APLICACION", "HOSTS_DE_PRUEBA", "Peticion", "Respuesta", "TiempoAgotado",
    "Ventana", "entrar", "esperar_hasta", "pantalla_wayland", "plazo", "solo_x11",
]
