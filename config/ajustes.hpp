// The compiled-in identity and settings of Velmor de escritorio. Every value here is fixed
// when the program is built; nothing is read from a file, an argument or the environment.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/resultado.hpp"

#ifndef VELMOR_HOST
#error "VELMOR_HOST must be defined by the build (the web application's host)"
#endif
#ifndef VELMOR_IDENTIFICADOR
#error "VELMOR_IDENTIFICADOR must be defined by the build"
#endif

namespace velmor::config {

// The web application's host: the first entry of the navigation allow-list, the policy's
// connect-src source and the launch page's address are all made from this one constant.
inline constexpr std::string_view host_de_la_aplicacion = VELMOR_HOST;
inline constexpr std::string_view origen_de_la_aplicacion = "https://" VELMOR_HOST;
inline constexpr std::string_view direccion_de_la_aplicacion = "https://" VELMOR_HOST "/";

// Reverse-domain identifier; the application's own folders are named after it.
inline constexpr std::string_view identificador = VELMOR_IDENTIFICADOR;

// The scheme the shell serves its own content under. The shell serves nothing else: no local
// files and nothing over plain http.
inline constexpr std::string_view esquema_privado = "velmor";
inline constexpr std::string_view origen_privado = "velmor://localhost";
// The local-file scheme of shells of this kind. This one never serves it, the window never
// shows it and it is never handed to the system: the desktop has no handler that could make
// sense of it.
inline constexpr std::string_view esquema_de_ficheros_locales = "velmor-fichero";

// The launch page, addressed under the private origin.
inline constexpr std::string_view primera_pagina = "index.html";

struct Version {
  std::uint64_t mayor = 0;
  std::uint64_t menor = 0;
  std::uint64_t parche = 0;
  std::string texto;
};

// Parses a Semantic Versioning 2.0.0 version ("1.0.0", "2.1.3-rc.1+build.5").
expected<Version, std::string> leer_version_semantica(std::string_view texto);

inline constexpr std::string_view texto_de_version = "1.0.0";

struct Identidad {
  std::string nombre;
  Version version;
  std::string autores;
  std::string descripcion;
  std::string nombre_del_paquete;
};

enum class Interruptor : bool { apagado = false, encendido = true };

// How page calls reach the bridge: straight from the page's entry to the shell. The bridge has
// no isolating frame between a page and itself and encrypts no message, so that is not a value
// this setting can take.
enum class CaminoDeLasLlamadas : std::uint8_t { directo };

// The settings record, section by section. Values that are the shell's own defaults are kept
// because the behaviour depends on them all the same.
struct Ajustes {
  // Top level.
  std::string nombre_del_producto;
  std::string nombre_del_ejecutable;
  std::string version;
  std::string identificador;

  // Application section: no declared windows, no tray icon, no global shell object, no
  // private interfaces, no folder override.
  unsigned ventanas_declaradas = 0;
  Interruptor icono_de_bandeja = Interruptor::apagado;
  Interruptor interfaces_privadas_de_macos = Interruptor::apagado;
  Interruptor objeto_global_en_las_paginas = Interruptor::apagado;
  Interruptor id_de_aplicacion_linux = Interruptor::apagado;

  // Security section.
  std::string politica_de_seguridad;
  Interruptor congelar_prototipos = Interruptor::apagado;
  Interruptor desactivar_procesado_de_politica = Interruptor::apagado;
  Interruptor acceso_a_ficheros_locales = Interruptor::apagado;
  CaminoDeLasLlamadas aislamiento_de_mensajes = CaminoDeLasLlamadas::directo;

  // Build and packaging sections.
  std::string carpeta_de_contenido;  // relative to the settings' folder
  std::array<std::string_view, 5> iconos{};
};

// Fails only when the version text is not a semantic version.
expected<Identidad, std::string> identidad_del_paquete(std::string_view version = texto_de_version);
Ajustes ajustes_compilados();

// The content-security policy as configured: six directives in a fixed order.
std::string texto_de_la_politica();

}  // namespace velmor::config
