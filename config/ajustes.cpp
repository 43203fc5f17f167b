#include "config/ajustes.hpp"

#include <string>

#include "config/hosts.hpp"

namespace velmor::config {

Identidad identidad_del_paquete() {
  return Identidad{
      .nombre = "Velmor",
      .version = {VELMOR_VERSION_MAYOR, VELMOR_VERSION_MENOR, VELMOR_VERSION_PARCHE,
                  VELMOR_VERSION},
      .autores = VELMOR_AUTORES,
      .descripcion = VELMOR_DESCRIPCION,
      .nombre_del_paquete = VELMOR_NOMBRE_DEL_PAQUETE,
  };
}

std::string texto_de_la_politica() {
  std::string politica;
  politica += "default-src 'self'; ";
  // The launch page's probe may follow a redirect to any host the window may show, each with
  // every host below it and on any port, as the navigation policy has them; a redirect
  // anywhere else fails the probe, as the hand-over's navigation would lead nowhere.
  politica += "connect-src";
  for (const std::string_view host : hosts_permitidos) {
    for (const std::string_view debajo : {"", "*."}) {
      politica += " https://";
      politica += debajo;
      politica += host;
      politica += ":*";
    }
  }
  politica += "; img-src 'self'; ";
  politica += "style-src 'self' 'unsafe-inline'; ";
  politica += "script-src 'self' 'unsafe-inline'; ";
  politica += "font-src 'self'";
  return politica;
}

Ajustes ajustes_compilados() {
  Ajustes ajustes;
  ajustes.identificador = std::string(identificador);
  // Overrides the shell's default on this desktop: under its identifier the application is
  // one instance, a second launch raises the running window, and the desktop ties the window
  // to its entry and icon.
  ajustes.id_de_aplicacion_linux = Interruptor::encendido;
  ajustes.politica_de_seguridad = texto_de_la_politica();
  return ajustes;
}

}  // namespace velmor::config
