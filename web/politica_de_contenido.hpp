// The content-security policy of one HTML response: the configured policy taken apart into
// directives, extended with fresh nonces and build-time digests, and written back as the
// header's text.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "web/aleatorio.hpp"

namespace velmor::web {

struct Directiva {
  std::string nombre;
  std::vector<std::string> fuentes;
};

// Directives in the order they first appear. Built afresh for every response.
using MapaDeDirectivas = std::vector<Directiva>;

inline constexpr std::string_view error_de_azar = "failed to get random bytes";

// Splits the policy at ";", trims each piece, and splits it at single spaces into a name and
// its sources. A later directive of the same name replaces the earlier one in its place.
// Empty pieces and the empty words between two spaces are dropped.
MapaDeDirectivas leer_politica(std::string_view politica);

// Each directive as its name and its sources joined by single spaces, joined by "; ".
std::string texto_de_la_cabecera(const MapaDeDirectivas& mapa);

// Replaces, from the start, each occurrence of `marcador` in `texto` by its own fresh nonce (an
// unsigned 64-bit number in decimal). When a nonce was made or a digest was given, `directiva`
// is found or created in `mapa`, gains "'self'" unless it has it, then "'nonce-N'" for each
// nonce in order, then the digests in order. Fails with `error_de_azar` when the random source
// does; `texto` and `mapa` are then left unchanged.
expected<void, Error> poner_nonces(std::string& texto, std::string_view marcador,
                                   MapaDeDirectivas& mapa, std::string_view directiva,
                                   std::span<const std::string_view> digests,
                                   FuenteAleatoria& azar);

}  // namespace velmor::web
