# Writes the page scripts into one C++ header, each as a constant named after its file:
#   cmake -DSALIDA=header.hpp -DGUIONES="a.js|b.js" [-DESPACIO=velmor::desktop::guiones] -P incrustar.cmake
# A script goes in as a raw string literal, byte for byte. The namespace is the shell's unless
# ESPACIO names another.
if(NOT ESPACIO)
  set(ESPACIO "velmor::shell::guiones")
endif()
set(delimitador "guion")
set(texto "// Generated from the page scripts at build time.\n#pragma once\n\nnamespace ${ESPACIO} {\n")
string(REPLACE "|" ";" GUIONES "${GUIONES}")
foreach(guion IN LISTS GUIONES)
  get_filename_component(nombre ${guion} NAME_WE)
  file(READ ${guion} contenido)
  string(FIND "${contenido}" ")${delimitador}\"" dentro)
  if(NOT dentro EQUAL -1)
    message(FATAL_ERROR "${guion} holds the literal's closing delimiter )${delimitador}\"")
  endif()
  string(APPEND texto "\ninline constexpr char ${nombre}[] = R\"${delimitador}(${contenido})${delimitador}\";\n")
endforeach()
string(APPEND texto "\n}  // namespace ${ESPACIO}\n")
file(WRITE ${SALIDA} "${texto}")
