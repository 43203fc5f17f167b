#include "desktop/consentimiento.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

#include "config/ajustes.hpp"
#include "url/url.hpp"

namespace velmor::desktop {
namespace {

constexpr std::string_view texto_permitido = "permitido";
constexpr std::string_view texto_denegado = "denegado";
// Far more than either word: anything bigger is not an answer this program wrote.
constexpr gsize tamano_maximo = 64;

std::string_view sin_espacios(std::string_view texto) {
  const auto es_espacio = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!texto.empty() && es_espacio(texto.front()))
    texto.remove_prefix(1);
  while (!texto.empty() && es_espacio(texto.back()))
    texto.remove_suffix(1);
  return texto;
}

// What a kept answer decides for a request that may be asked at all.
DecisionDePermiso segun_la_respuesta(RespuestaDelUsuario guardada) {
  switch (guardada) {
    case RespuestaDelUsuario::permitido:
      return DecisionDePermiso::conceder;
    case RespuestaDelUsuario::denegado:
      return DecisionDePermiso::denegar;
    case RespuestaDelUsuario::sin_preguntar:
      break;
  }
  return DecisionDePermiso::preguntar;
}

}  // namespace

DecisionDePermiso decidir_captura(bool audio, bool video, bool pantalla,
                                  RespuestaDelUsuario guardada) {
  if (!audio || video || pantalla)
    return DecisionDePermiso::denegar;
  return segun_la_respuesta(guardada);
}

DecisionDePermiso decidir_notificaciones(bool de_la_aplicacion, RespuestaDelUsuario guardada) {
  if (!de_la_aplicacion)
    return DecisionDePermiso::denegar;
  return segun_la_respuesta(guardada);
}

bool es_de_la_aplicacion(std::string_view direccion) {
  const auto url = url::parse(direccion);
  return url && url->scheme() == "https" && url->hostname() == config::host_de_la_aplicacion &&
         url->port().empty();
}

RespuestaDelUsuario leer_respuesta(const std::string& ruta) {
  // Only a regular file is read: a folder, a FIFO or a device in its place would block or
  // mislead the read, and counts as no answer.
  GStatBuf estado;
  if (g_stat(ruta.c_str(), &estado) != 0 || !S_ISREG(estado.st_mode) ||
      static_cast<gsize>(estado.st_size) > tamano_maximo) {
    return RespuestaDelUsuario::sin_preguntar;
  }
  g_autofree char* contenido = nullptr;
  gsize tamano = 0;
  if (!g_file_get_contents(ruta.c_str(), &contenido, &tamano, nullptr) || tamano > tamano_maximo) {
    return RespuestaDelUsuario::sin_preguntar;
  }
  const std::string_view palabra = sin_espacios(std::string_view(contenido, tamano));
  if (palabra == texto_permitido)
    return RespuestaDelUsuario::permitido;
  if (palabra == texto_denegado)
    return RespuestaDelUsuario::denegado;
  return RespuestaDelUsuario::sin_preguntar;
}

expected<void, Error> guardar_respuesta(const std::string& ruta, RespuestaDelUsuario respuesta) {
  std::string contenido;
  switch (respuesta) {
    case RespuestaDelUsuario::permitido:
      contenido = texto_permitido;
      break;
    case RespuestaDelUsuario::denegado:
      contenido = texto_denegado;
      break;
    case RespuestaDelUsuario::sin_preguntar:
      return unexpected(Error{"only an answer the user gave is kept"});
  }
  contenido += '\n';
  g_autofree char* carpeta = g_path_get_dirname(ruta.c_str());
  if (g_mkdir_with_parents(carpeta, 0700) != 0) {
    return unexpected(
        Error{std::string("the data folder could not be made: ") + std::strerror(errno)});
  }
  g_autoptr(GError) error = nullptr;
  if (!g_file_set_contents_full(ruta.c_str(), contenido.c_str(),
                                static_cast<gssize>(contenido.size()),
                                static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                                   G_FILE_SET_CONTENTS_DURABLE),
                                0600, &error)) {
    return unexpected(Error{error->message});
  }
  return {};
}

RespuestaDelUsuario RespuestaGuardada::leer() const {
  // A folder that cannot be written may still hold an answer of an earlier run.
  const RespuestaDelUsuario en_disco = leer_respuesta(ruta_);
  return en_disco == RespuestaDelUsuario::sin_preguntar ? de_esta_sesion_ : en_disco;
}

void RespuestaGuardada::guardar(RespuestaDelUsuario dada) {
  if (dada == RespuestaDelUsuario::sin_preguntar)
    return;
  // A run kept in memory writes nothing to disk, this answer included.
  if (guardado_ == Guardado::en_memoria || !guardar_respuesta(ruta_, dada))
    de_esta_sesion_ = dada;
}

}  // namespace velmor::desktop
