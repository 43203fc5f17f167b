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

set_target_properties(velmor PROPERTIES OUTPUT_NAME ${VELMOR_EJECUTABLE})
install(TARGETS velmor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VELMOR_ENTRADA_DE_ESCRITORIO} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMOR_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${VELMOR_ICONOS_DEL_ARBOL}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmor-escritorio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Velmor)
set(CPACK_PACKAGE_CONTACT Velmor)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velmor de escritorio")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME velmor-escritorio)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER Velmor)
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
