# Installing Velmor de escritorio on a Linux desktop, and its Debian package.
#
# Included from the top level once every target exists. The program installs as `velmor`:
# executables are named in lower case here, where the product is "Velmor". The desktop entry
# and the AppStream metadata carry the application identifier as their names, so the desktop
# matches the running window (its GTK application id) with its entry, name and icon.
include(GNUInstallDirs)

set(VELMOR_EJECUTABLE velmor)
set(VELMOR_LINUX_GENERADO ${PROJECT_BINARY_DIR}/desktop/linux)
set(VELMOR_ENTRADA_DE_ESCRITORIO ${VELMOR_LINUX_GENERADO}/${VELMOR_IDENTIFICADOR}.desktop)
set(VELMOR_METAINFO ${VELMOR_LINUX_GENERADO}/${VELMOR_IDENTIFICADOR}.metainfo.xml)
configure_file(${CMAKE_CURRENT_LIST_DIR}/aplicacion.desktop.in ${VELMOR_ENTRADA_DE_ESCRITORIO}
               @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/aplicacion.metainfo.xml.in ${VELMOR_METAINFO} @ONLY)

# The documentation Debian asks of every package: the copyright file (the program and the two
# typefaces compiled into it, whose OFL text comes from their licence files), the changelog and
# a manual page, the last two compressed as dpkg expects them (gzip -9n: no name, no time).
function(velmor_texto_de_licencia_dep5 fichero variable_copyright variable_texto)
  file(READ ${fichero} texto)
  string(REGEX MATCH "^[^\n]*" copyright "${texto}")
  string(REGEX REPLACE "^Copyright +" "" copyright "${copyright}")
  string(FIND "${texto}" "SIL OPEN FONT LICENSE" inicio)
  string(SUBSTRING "${texto}" ${inicio} -1 texto)
  string(REGEX REPLACE "[ \t\r]+\n" "\n" texto "${texto}")
  string(STRIP "${texto}" texto)
  # In a license paragraph every line is indented and an empty line is a lone dot.
  string(REGEX REPLACE "\n\n" "\n.\n" texto "${texto}")
  string(REGEX REPLACE "\n\n" "\n.\n" texto "${texto}")
  string(REGEX REPLACE "\n" "\n " texto "${texto}")
  set(${variable_copyright} "${copyright}" PARENT_SCOPE)
  set(${variable_texto} " ${texto}" PARENT_SCOPE)
endfunction()
velmor_texto_de_licencia_dep5(${VELMOR_CARPETA_DE_CONTENIDO}/fonts/LICENSE-Manrope.txt
                              VELMOR_COPYRIGHT_MANROPE VELMOR_TEXTO_OFL)
velmor_texto_de_licencia_dep5(${VELMOR_CARPETA_DE_CONTENIDO}/fonts/LICENSE-BricolageGrotesque.txt
                              VELMOR_COPYRIGHT_BRICOLAGE VELMOR_TEXTO_OFL_BRICOLAGE)
if(NOT VELMOR_TEXTO_OFL STREQUAL VELMOR_TEXTO_OFL_BRICOLAGE)
  message(FATAL_ERROR "the two typefaces no longer share one OFL text: give each its own")
endif()
set(VELMOR_DOCUMENTACION ${CMAKE_INSTALL_DATADIR}/doc/${VELMOR_NOMBRE_DEL_PAQUETE})

# A package links the libraries of the Debian release it was built on, and the releases name
# some differently (ICU's soname, for one), so a package installs on its own release alone.
# Built on Debian, the release is part of the package's version, as Debian marks what it builds
# for a stable release ("+deb13"): each release has its package, and a system upgraded from one
# release to the next takes the next one's.
set(VELMOR_VERSION_DEL_PAQUETE ${PROJECT_VERSION})
if(EXISTS /etc/os-release)
  file(STRINGS /etc/os-release VELMOR_SISTEMA REGEX "^(ID|VERSION_ID)=")
  if("ID=debian" IN_LIST VELMOR_SISTEMA AND VELMOR_SISTEMA MATCHES "VERSION_ID=\"?([0-9]+)")
    set(VELMOR_VERSION_DEL_PAQUETE ${PROJECT_VERSION}+deb${CMAKE_MATCH_1})
  endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${VELMOR_LINUX_GENERADO}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${VELMOR_LINUX_GENERADO}/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/velmor.1.in ${VELMOR_LINUX_GENERADO}/velmor.1 @ONLY)
add_custom_command(
  OUTPUT ${VELMOR_LINUX_GENERADO}/changelog.gz ${VELMOR_LINUX_GENERADO}/velmor.1.gz
  COMMAND gzip -9n -c ${VELMOR_LINUX_GENERADO}/changelog > ${VELMOR_LINUX_GENERADO}/changelog.gz
  COMMAND gzip -9n -c ${VELMOR_LINUX_GENERADO}/velmor.1 > ${VELMOR_LINUX_GENERADO}/velmor.1.gz
  DEPENDS ${VELMOR_LINUX_GENERADO}/changelog ${VELMOR_LINUX_GENERADO}/velmor.1
  COMMENT "Compressing the changelog and the manual page"
  VERBATIM)
add_custom_target(velmor_documentacion ALL
  DEPENDS ${VELMOR_LINUX_GENERADO}/changelog.gz ${VELMOR_LINUX_GENERADO}/velmor.1.gz)

set_target_properties(velmor PROPERTIES OUTPUT_NAME ${VELMOR_EJECUTABLE})
install(TARGETS velmor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VELMOR_ENTRADA_DE_ESCRITORIO} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMOR_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${VELMOR_ICONOS_DEL_ARBOL}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${VELMOR_LINUX_GENERADO}/copyright ${VELMOR_LINUX_GENERADO}/changelog.gz
        DESTINATION ${VELMOR_DOCUMENTACION})
install(FILES ${VELMOR_LINUX_GENERADO}/velmor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELMOR_NOMBRE_DEL_PAQUETE})
set(CPACK_PACKAGE_VERSION ${VELMOR_VERSION_DEL_PAQUETE})
set(CPACK_PACKAGE_VENDOR ${VELMOR_AUTORES})
set(CPACK_PACKAGE_CONTACT ${VELMOR_MANTENEDOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${VELMOR_DESCRIPCION})
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velmor, the service for appointments and messages (citas y mensajes),\n"
    "in a window of its own on the Linux desktop (GTK 4 and WebKitGTK 6.0,\n"
    "under Wayland or X11). A small launch page checks that the service\n"
    "answers and hands over to it, and tries again by itself while there is\n"
    "no connection. Addresses outside the service open in the default\n"
    "browser. The microphone, for dictation, is the only device it uses.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME ${VELMOR_NOMBRE_DEL_PAQUETE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELMOR_MANTENEDOR})
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${VELMOR_HOST}/")
# The libraries the program links come from the system; dpkg-shlibdeps names their packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Spelling is checked in the user's languages with Hunspell dictionaries (through the web view's
# Enchant): the Spanish and the American English ones come along unless the user declines.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-es, hunspell-en-us")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
