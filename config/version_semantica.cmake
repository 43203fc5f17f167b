# The program's version is the project's VERSION, read nowhere else. project() takes up to four
# dot-separated numbers and no pre-release or build part; of those, only three numbers without
# leading zeros make a Semantic Versioning 2.0.0 version.
#
# velmor_es_version_semantica(TEXTO RESULTADO) sets RESULTADO to TRUE or FALSE.
# As a script, `cmake -DVERSION=<text> -P version_semantica.cmake` fails unless it is one.
function(velmor_es_version_semantica texto resultado)
  set(numero "(0|[1-9][0-9]*)")
  if("${texto}" MATCHES "^${numero}\\.${numero}\\.${numero}$")
    set(${resultado} TRUE PARENT_SCOPE)
  else()
    set(${resultado} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(velmor_exigir_version_semantica texto)
  velmor_es_version_semantica("${texto}" es)
  if(NOT es)
    message(FATAL_ERROR "invalid semantic version: ${texto}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velmor_exigir_version_semantica("${VERSION}")
endif()
