# Writes the launch page's background colours, light and dark, as a C++ header, from the
# page's own style: the `--pagina` custom property of :root, and of :root under
# "prefers-color-scheme: dark". The window shows them before the page has painted, so they
# must be the page's, and the page is the one place they are written.
#   cmake -DPAGINA=<index.html> -DSALIDA=<header> -P colores_de_la_pagina.cmake
file(READ "${PAGINA}" texto)
string(FIND "${texto}" "@media (prefers-color-scheme: dark)" oscuro)
if(oscuro EQUAL -1)
  message(FATAL_ERROR "${PAGINA}: no dark variant (@media (prefers-color-scheme: dark))")
endif()
string(SUBSTRING "${texto}" 0 ${oscuro} parte_clara)
string(SUBSTRING "${texto}" ${oscuro} -1 parte_oscura)
foreach(variante clara oscura)
  if(NOT parte_${variante} MATCHES "--pagina:[ \t]*#([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f])[ \t]*;")
    message(FATAL_ERROR "${PAGINA}: no --pagina: #RRGGBB; in the ${variante} variant")
  endif()
  set(${variante} "${CMAKE_MATCH_1}")
endforeach()
file(WRITE "${SALIDA}.nuevo"
"// Generated from pagina/index.html by desktop/colores_de_la_pagina.cmake: do not edit.
#pragma once

namespace velmor::desktop {

// The launch page's background (--pagina), as #RRGGBB.
inline constexpr const char* fondo_claro_de_la_pagina = \"#${clara}\";
inline constexpr const char* fondo_oscuro_de_la_pagina = \"#${oscura}\";

}  // namespace velmor::desktop
")
file(COPY_FILE "${SALIDA}.nuevo" "${SALIDA}" ONLY_IF_DIFFERENT)
file(REMOVE "${SALIDA}.nuevo")
