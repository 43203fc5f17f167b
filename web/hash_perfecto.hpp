// The hash behind the embedded table's perfect hash. The generator searches the table's
// parameters with this very function at build time and the server evaluates it at run time,
// so both include it from here; changing it changes every generated table.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmor::web {

// 64-bit FNV-1a started from a seeded basis, followed by the MurmurHash3 finaliser so that
// the low bits used by the modulo depend on every input byte.
constexpr std::uint64_t hash_de_clave(std::string_view clave, std::uint64_t semilla) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (semilla * 0x9e3779b97f4a7c15ULL);
  for (const char c : clave) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// The first level picks a bucket with seed 0; each bucket then stores the seed that sends its
// keys to free slots of the second level. Bucket seeds are never 0, so the two levels differ.
inline constexpr std::uint64_t semilla_de_cubeta = 0;

}  // namespace velmor::web
