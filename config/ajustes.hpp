// The compiled-in identity and settings of Velmor de escritorio. Every value here is fixed
// when the program is built; nothing is read from a file, an argument or the environment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#ifndef VELMOR_HOST
#error "VELMOR_HOST must be defined by the build (the web application's host)"
#endif
#ifndef VELMOR_IDENTIFICADOR
#error "VELMOR_IDENTIFICADOR must be defined by the build"
#endif
#if !defined(VELMOR_VERSION) || !defined(VELMOR_VERSION_MAYOR) || \
    !defined(VELMOR_VERSION_MENOR) || !defined(VELMOR_VERSION_PARCHE)
#error "VELMOR_VERSION and its three numbers must be defined by the build"
#endif
#ifndef VELMOR_NOMBRE_DEL_PAQUETE
#error "VELMOR_NOMBRE_DEL_PAQUETE must be defined by the build"
#endif

namespace velmor::config {

// The web application's host: the first entry of the navigation allow-list (and so of the
// policy's connect-src sources) and the launch page's address are made from this one constant.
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

// The version is CMake's project version, checked at configure time to be a Semantic
// Versioning 2.0.0 version (config/version_semantica.cmake).
struct Version {
  std::uint64_t mayor = 0;
  std::uint64_t menor = 0;
  std::uint64_t parche = 0;
  std::string texto;
};

struct Identidad {
  std::string nombre;
  Version version;
  std::string autores;
  std::string descripcion;
  std::string nombre_del_paquete;
};

enum class Interruptor : bool { apagado = false, encendido = true };

// Whether the policy of each served HTML file gains per-response nonces and the build-time
// digests of its inline code, or goes out as written.
enum class ProcesadoDeLaPolitica { con_nonces_y_huellas, tal_cual };

// How page calls reach the bridge: straight from the page's entry to the shell. The bridge has
// no isolating frame between a page and itself and encrypts no message, so that is not a value
// this setting can take.
enum class CaminoDeLasLlamadas : std::uint8_t { directo };

// The settings that decide something at run time, each read where its behaviour is decided.
// The defaults written here are the shell's own; ajustes_compilados() sets what the program
// chose. What only shapes the built program (executable name, content folder, icon files)
// is written in the build files alone, the version and the package name reach the identity
// from there, and settings for features the program does not have (declared windows, a tray
// icon, private interfaces, a folder override) are absent.
struct Ajustes {
  // The application's folders and its desktop identity are named after it.
  std::string identificador;

  // Whether the identifier is the GApplication id: the single instance and the desktop's
  // matching of the window with its entry depend on it (shell/nucleo.cpp).
  Interruptor id_de_aplicacion_linux = Interruptor::apagado;

  std::string politica_de_seguridad;
  ProcesadoDeLaPolitica procesado_de_la_politica = ProcesadoDeLaPolitica::con_nonces_y_huellas;
  // Whether pages may load files from disk by path (desktop/vista_web.cpp).
  Interruptor acceso_a_ficheros_locales = Interruptor::apagado;

  // The bridge's scripts follow these (guiones_del_puente, shell/puente.cpp): a ready-made
  // global object for pages, the built-in object prototype frozen, and the page's entry for
  // the path page calls take.
  Interruptor objeto_global_en_las_paginas = Interruptor::apagado;
  Interruptor congelar_prototipos = Interruptor::apagado;
  CaminoDeLasLlamadas aislamiento_de_mensajes = CaminoDeLasLlamadas::directo;
};

Identidad identidad_del_paquete();
Ajustes ajustes_compilados();

// The content-security policy as configured: six directives in a fixed order.
std::string texto_de_la_politica();

}  // namespace velmor::config
