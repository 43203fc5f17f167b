/*
 * Copies the shared sources, then appends a key's own, found by a binary search that relies on
 * `por_clave` being sorted.
 */
#include "web/tabla.hpp"

#include <algorithm>

namespace velmor::web {

std::vector<FuenteCsp> hashes_csp(const HashesCsp& hashes, std::string_view clave) {
  std::vector<FuenteCsp> fuentes(hashes.comunes.begin(), hashes.comunes.end());
  const auto it = std::lower_bound(
      hashes.por_clave.begin(), hashes.por_clave.end(), clave,
      [](const HashesDeArchivo& archivo, std::string_view c) { return archivo.clave < c; });
  // An absent key lands on its successor or the end, hence both checks.
  if (it != hashes.por_clave.end() && it->clave == clave) {
    fuentes.insert(fuentes.end(), it->fuentes.begin(), it->fuentes.end());
  }
  return fuentes;
}

}  // namespace velmor::web
