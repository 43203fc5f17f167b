# Writes the launch page's colours, light and dark, as a C++ header, from the page's own
# style: its custom properties of :root, and of :root under "prefers-color-scheme: dark".
# The window shows the background before the page has painted, and its own notices in the
# page's colours, so they must be the page's, and the page is the one place they are written.
#   cmake -DPAGINA=<index.html> -DSALIDA=<header> -P colores_de_la_pagina.cmake
file(READ "${PAGINA}" texto)
string(FIND "${texto}" "@media (prefers-color-scheme: dark)" oscuro)
if(oscuro EQUAL -1)
  message(FATAL_ERROR "${PAGINA}: no dark variant (@media (prefers-color-scheme: dark))")
endif()
string(SUBSTRING "${texto}" 0 ${oscuro} parte_clara)
string(SUBSTRING "${texto}" ${oscuro} -1 parte_oscura)
# Each of the page's colours, light and dark, under the name the C++ side knows it by.
set(propiedades pagina texto texto2 acento sobre-acento)
set(nombre_pagina fondo)
set(nombre_texto texto)
set(nombre_texto2 texto2)
set(nombre_acento acento)
set(nombre_sobre-acento sobre_acento)
set(constantes "")
foreach(propiedad IN LISTS propiedades)
  foreach(variante clara oscura)
    if(NOT parte_${variante} MATCHES "--${propiedad}:[ \t]*#([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f])[ \t]*;")
      message(FATAL_ERROR "${PAGINA}: no --${propiedad}: #RRGGBB; in the ${variante} variant")
    endif()
    if(variante STREQUAL "clara")
      set(sufijo claro)
    else()
      set(sufijo oscuro)
    endif()
    string(APPEND constantes
      "inline constexpr const char* ${nombre_${propiedad}}_${sufijo}_de_la_pagina = \"#${CMAKE_MATCH_1}\";\n")
  endforeach()
endforeach()
file(WRITE "${SALIDA}.nuevo"
"// Generated from pagina/index.html by desktop/colores_de_la_pagina.cmake: do not edit.
#pragma once

namespace velmor::desktop {

// The launch page's colours (--pagina as fondo, --texto, --texto2, --acento, --sobre-acento),
// light and dark, as #RRGGBB.
${constantes}
}  // namespace velmor::desktop
")
file(COPY_FILE "${SALIDA}.nuevo" "${SALIDA}" ONLY_IF_DIFFERENT)
file(REMOVE "${SALIDA}.nuevo")
