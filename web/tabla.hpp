// The shapes of the two build-time tables: the embedded files, each stored as one Brotli
// stream and found through a perfect hash, and the policy sources (inline-script digests)
// that belong to HTML files. Generated sources define values of these types; nothing here
// allocates or changes after the program starts, so any thread may read them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "web/hash_perfecto.hpp"

namespace velmor::web {

struct Recurso {
  // The file's path inside the content folder with a leading "/", matched byte for byte.
  std::string_view clave;
  // One complete Brotli stream whose decompression is the file.
  std::span<const std::uint8_t> brotli;
};

// A minimal perfect hash: `entradas` holds every file in the slot its key hashes to, and
// `desplazamientos` holds one seed per first-level bucket.
struct TablaEmbebida {
  std::span<const Recurso> entradas;
  std::span<const std::uint32_t> desplazamientos;
};

// Constant time in the table's size and allocation-free. A key that is not in the table
// lands on some other key's slot, so the final comparison is what decides.
constexpr const Recurso* buscar_entrada(const TablaEmbebida& tabla, std::string_view clave) {
  if (tabla.entradas.empty() || tabla.desplazamientos.empty())
    return nullptr;
  const auto cubeta = hash_de_clave(clave, semilla_de_cubeta) % tabla.desplazamientos.size();
  const auto ranura = hash_de_clave(clave, tabla.desplazamientos[cubeta]) % tabla.entradas.size();
  const Recurso& recurso = tabla.entradas[ranura];
  return recurso.clave == clave ? &recurso : nullptr;
}

enum class TipoDeFuente : std::uint8_t {
  script,  // goes to "script-src"
  estilo,  // goes to "style-src"
};

struct FuenteCsp {
  TipoDeFuente tipo;
  std::string_view texto;  // "'sha256-" + base64 of the digest + "'"
};

struct HashesDeArchivo {
  std::string_view clave;
  std::span<const FuenteCsp> fuentes;
};

struct HashesCsp {
  // Sources that apply to every HTML file.
  std::span<const FuenteCsp> comunes;
  // Sources of one file each, sorted by key.
  std::span<const HashesDeArchivo> por_clave;
};

// The sources that apply to every HTML file, followed by those stored for this key.
std::vector<FuenteCsp> hashes_csp(const HashesCsp& hashes, std::string_view clave);

}  // namespace velmor::web
