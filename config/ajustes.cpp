#include "config/ajustes.hpp"

#include <charconv>
#include <string>
#include <utility>

namespace velmor::config {
namespace {

bool es_identificador_alfanumerico(std::string_view parte) {
  if (parte.empty())
    return false;
  for (char c : parte) {
    const bool valido =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!valido)
      return false;
  }
  return true;
}

bool es_numerico(std::string_view parte) {
  if (parte.empty())
    return false;
  for (char c : parte) {
    if (c < '0' || c > '9')
      return false;
  }
  return true;
}

// A list of dot-separated identifiers, as in a pre-release or build-metadata part. Numeric
// identifiers of a pre-release may not carry leading zeros.
bool identificadores_validos(std::string_view lista, bool sin_ceros_iniciales) {
  std::size_t inicio = 0;
  while (true) {
    const std::size_t punto = lista.find('.', inicio);
    const std::string_view parte = lista.substr(inicio, punto - inicio);
    if (!es_identificador_alfanumerico(parte))
      return false;
    if (sin_ceros_iniciales && es_numerico(parte) && parte.size() > 1 && parte[0] == '0') {
      return false;
    }
    if (punto == std::string_view::npos)
      return true;
    inicio = punto + 1;
  }
}

expected<std::uint64_t, Error> leer_numero(std::string_view parte, std::string_view texto) {
  const auto error = [&] { return unexpected("invalid semantic version: " + std::string(texto)); };
  if (!es_numerico(parte) || (parte.size() > 1 && parte[0] == '0'))
    return error();
  std::uint64_t numero = 0;
  const auto [fin, ec] = std::from_chars(parte.data(), parte.data() + parte.size(), numero);
  if (ec != std::errc() || fin != parte.data() + parte.size())
    return error();
  return numero;
}

}  // namespace

expected<Version, Error> leer_version_semantica(std::string_view texto) {
  const auto error = [&] { return unexpected("invalid semantic version: " + std::string(texto)); };
  std::string_view resto = texto;
  std::string_view metadatos;
  std::string_view previa;
  if (const auto mas = resto.find('+'); mas != std::string_view::npos) {
    metadatos = resto.substr(mas + 1);
    resto = resto.substr(0, mas);
    if (!identificadores_validos(metadatos, false))
      return error();
  }
  if (const auto guion = resto.find('-'); guion != std::string_view::npos) {
    previa = resto.substr(guion + 1);
    resto = resto.substr(0, guion);
    if (!identificadores_validos(previa, true))
      return error();
  }
  const auto p1 = resto.find('.');
  const auto p2 = p1 == std::string_view::npos ? p1 : resto.find('.', p1 + 1);
  if (p2 == std::string_view::npos || resto.find('.', p2 + 1) != std::string_view::npos) {
    return error();
  }
  auto mayor = leer_numero(resto.substr(0, p1), texto);
  auto menor = leer_numero(resto.substr(p1 + 1, p2 - p1 - 1), texto);
  auto parche = leer_numero(resto.substr(p2 + 1), texto);
  if (!mayor || !menor || !parche)
    return error();
  return Version{*mayor, *menor, *parche, std::string(texto)};
}

expected<Identidad, Error> identidad_del_paquete(std::string_view texto) {
  VELMOR_TOMAR(version, leer_version_semantica(texto));
  return Identidad{
      .nombre = "Velmor",
      .version = std::move(version),
      .autores = "Velmor",
      .descripcion = "Velmor de escritorio",
      .nombre_del_paquete = "velmor-escritorio",
  };
}

std::string texto_de_la_politica() {
  std::string politica;
  politica += "default-src 'self'; ";
  politica += "connect-src ";
  politica += origen_de_la_aplicacion;
  politica += "; img-src 'self'; ";
  politica += "style-src 'self' 'unsafe-inline'; ";
  politica += "script-src 'self' 'unsafe-inline'; ";
  politica += "font-src 'self'";
  return politica;
}

Ajustes ajustes_compilados() {
  Ajustes ajustes;
  ajustes.nombre_del_producto = "Velmor";
  ajustes.nombre_del_ejecutable = "Velmor";
  ajustes.version = std::string(texto_de_version);
  ajustes.identificador = std::string(identificador);
  ajustes.politica_de_seguridad = texto_de_la_politica();
  ajustes.carpeta_de_contenido = "../pagina";
  ajustes.iconos = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                    "icons/icon.icns", "icons/icon.ico"};
  return ajustes;
}

}  // namespace velmor::config
