# Which project versions the configuration takes: three numbers without leading zeros, and
# nothing else that project(VERSION) would accept or that looks like a version.
#   cmake -DFUENTE=<source tree> -P version_semantica_test.cmake
include(${FUENTE}/config/version_semantica.cmake)

set(buenas "1.0.0" "0.0.1" "10.20.30" "0.0.0" "18446744073709551615.0.0")
set(malas "1.0" "1" "1.0.0.0" "01.0.0" "1.00.0" "1.0.01" "1.0.0-" "1.0.0-rc.1" "1.0.0+5" "v1.0.0"
    " 1.0.0" "1..0" "" "1.0.0\n")
set(fallos "")
foreach(version IN LISTS buenas)
  velmor_es_version_semantica("${version}" es)
  if(NOT es)
    list(APPEND fallos "refused: '${version}'")
  endif()
endforeach()
foreach(version IN LISTS malas)
  velmor_es_version_semantica("${version}" es)
  if(es)
    list(APPEND fallos "taken: '${version}'")
  endif()
endforeach()
if(fallos)
  list(JOIN fallos "\n" texto)
  message(FATAL_ERROR "${texto}")
endif()
