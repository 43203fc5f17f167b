/*
 * Turns a configured policy text into an ordered list of directives, extends that list for one
 * response and writes it back as header text. Parsing comes first, then the nonce insertions, then
 * serialisation, all on one list that the caller owns. An insertion changes the body text and the
 * list in the same call, so the header text has to be produced after the last insertion, or the
 * body would carry nonces that the header does not allow.
 */
#include "web/politica_de_contenido.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace velmor::web {
namespace {

bool es_espacio(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view recortar(std::string_view texto) {
  while (!texto.empty() && es_espacio(texto.front()))
    texto.remove_prefix(1);
  while (!texto.empty() && es_espacio(texto.back()))
    texto.remove_suffix(1);
  return texto;
}

Directiva& buscar_o_crear(MapaDeDirectivas& mapa, std::string_view nombre) {
  const auto it = std::find_if(mapa.begin(), mapa.end(),
                               [&](const Directiva& d) { return d.nombre == nombre; });
  if (it != mapa.end())
    return *it;
  // The reference points into the vector, so it holds only until another directive is added.
  return mapa.emplace_back(Directiva{std::string(nombre), {}});
}

}  // namespace

MapaDeDirectivas leer_politica(std::string_view politica) {
  MapaDeDirectivas mapa;
  std::size_t inicio = 0;
  // With <= the text after the last ';' gets a round even when it is empty: "a;" has size 2, gives
  // pieces at 0 and 2, and stops once inicio is 3.
  while (inicio <= politica.size()) {
    const auto fin = std::min(politica.find(';', inicio), politica.size());
    const std::string_view pieza = recortar(politica.substr(inicio, fin - inicio));
    inicio = fin + 1;
    Directiva directiva;
    std::size_t p = 0;
    while (p <= pieza.size()) {
      const auto espacio = std::min(pieza.find(' ', p), pieza.size());
      const std::string_view palabra = pieza.substr(p, espacio - p);
      p = espacio + 1;
      if (palabra.empty())
        continue;
      if (directiva.nombre.empty()) {
        directiva.nombre = palabra;
      } else {
        directiva.fuentes.emplace_back(palabra);
      }
    }
    if (directiva.nombre.empty())
      continue;
    // Only the sources are overwritten, so "a x; b y; a z" becomes "a z; b y".
    buscar_o_crear(mapa, directiva.nombre).fuentes = std::move(directiva.fuentes);
  }
  return mapa;
}

std::string texto_de_la_cabecera(const MapaDeDirectivas& mapa) {
  std::string texto;
  for (const Directiva& directiva : mapa) {
    if (!texto.empty())
      texto += "; ";
    texto += directiva.nombre;
    for (const std::string& fuente : directiva.fuentes) {
      texto += ' ';
      texto += fuente;
    }
  }
  return texto;
}

expected<void, Error> poner_nonces(std::string& texto, std::string_view marcador,
                                   MapaDeDirectivas& mapa, std::string_view directiva,
                                   std::span<const std::string_view> digests,
                                   FuenteAleatoria& azar) {
  // The text is rebuilt rather than edited in place, so that a failure half-way leaves it as
  // it was and replacing many placeholders stays linear.
  std::vector<std::string> nonces;
  std::string resultado;
  std::size_t copiado = 0;
  // An empty marker would be found again at the same position for ever, so it has to skip the
  // loop.
  for (auto pos = marcador.empty() ? std::string::npos : texto.find(marcador);
       pos != std::string::npos; pos = texto.find(marcador, pos + marcador.size())) {
    std::array<std::uint8_t, sizeof(std::uint64_t)> bytes{};
    if (!azar.llenar(bytes))
      return unexpected(Error{std::string(error_de_azar)});
    std::uint64_t numero = 0;
    std::memcpy(&numero, bytes.data(), bytes.size());
    std::array<char, 20> cifras{};
    const auto [fin, ec] = std::to_chars(cifras.data(), cifras.data() + cifras.size(), numero);
    (void)ec;  // 20 digits hold every 64-bit value
    if (nonces.empty())
      resultado.reserve(texto.size() + 16);
    resultado.append(texto, copiado, pos - copiado);
    resultado.append(cifras.data(), fin);
    // Everything before copiado is already accounted for in resultado: a marker of 3 characters at
    // position 5 moves it to 8, where the next copied stretch begins.
    copiado = pos + marcador.size();
    nonces.emplace_back(cifras.data(), fin);
  }
  if (!nonces.empty()) {
    resultado.append(texto, copiado, std::string::npos);
    texto = std::move(resultado);
  }
  if (nonces.empty() && digests.empty())
    return {};

  Directiva& destino = buscar_o_crear(mapa, directiva);
  // A newly created script-src or style-src stops browsers from falling back to default-src, so
  // without 'self' the page's own files could be blocked.
  if (std::find(destino.fuentes.begin(), destino.fuentes.end(), "'self'") ==
      destino.fuentes.end()) {
    destino.fuentes.emplace_back("'self'");
  }
  for (const std::string& nonce : nonces)
    destino.fuentes.push_back("'nonce-" + nonce + "'");
  for (const std::string_view digest : digests)
    destino.fuentes.emplace_back(digest);
  return {};
}

}  // namespace velmor::web
