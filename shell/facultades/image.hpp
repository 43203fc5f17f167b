// An image resource: 8-bit RGBA pixels, rows top to bottom.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/facultades/resources.hpp"

namespace velmor::shell {

class Imagen final : public Recurso {
 public:
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
  std::vector<std::uint8_t> rgba;  // ancho * alto * 4
  std::uint64_t bytes() const override { return rgba.size(); }
};

// One image may hold at most this many pixel bytes; a larger one is refused before it is
// decoded.
inline constexpr std::uint64_t bytes_maximos_de_imagen = 64ull * 1024 * 1024;
// Files and byte lists larger than this are not read as images.
inline constexpr std::uint64_t bytes_maximos_de_fichero = 16ull * 1024 * 1024;

}  // namespace velmor::shell
