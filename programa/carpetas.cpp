#include "programa/carpetas.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "programa/almacenes.hpp"

namespace velmor {
namespace {

namespace fs = std::filesystem;

enum class EstadoDeCarpeta { escribible, solo_lectura };

std::string motivo(const fs::path& ruta, const std::error_code& error) {
  return ruta.string() + ": " + error.message();
}

// Bytes that no file system compresses away, so that the probe takes the room it claims.
const std::array<unsigned char, std::size_t{64} * 1024>& bloque_de_prueba() {
  static const auto bloque = [] {
    std::array<unsigned char, std::size_t{64} * 1024> hecho{};
    std::uint32_t x = 2463534242U;
    for (unsigned char& byte : hecho) {
      x ^= x << 13U;
      x ^= x >> 17U;
      x ^= x << 5U;
      byte = static_cast<unsigned char>(x);
    }
    return hecho;
  }();
  return bloque;
}

bool escribir_todo(int fd, const unsigned char* datos, std::size_t tamano) {
  while (tamano > 0) {
    const ssize_t escrito = ::write(fd, datos, tamano);
    if (escrito < 0 && errno == EINTR)
      continue;
    if (escrito <= 0)
      return false;
    datos += escrito;
    tamano -= static_cast<std::size_t>(escrito);
  }
  return true;
}

// Writing is proved by writing, as much as a sign-in takes and down to the disk: permissions,
// read-only mounts, quotas and a full disk all show up here, where a single byte would still
// fit into a nearly full one.
bool se_puede_escribir(const fs::path& carpeta) {
  std::string plantilla = (carpeta / ".velmor-prueba-XXXXXX").string();
  const int fd = ::mkstemp(plantilla.data());
  if (fd < 0)
    return false;
  const auto& bloque = bloque_de_prueba();
  bool escrito = true;
  for (std::size_t hecho = 0; escrito && hecho < bytes_de_la_prueba_de_escritura;
       hecho += bloque.size()) {
    escrito = escribir_todo(fd, bloque.data(), bloque.size());
  }
  escrito = escrito && ::fsync(fd) == 0;
  ::close(fd);
  ::unlink(plantilla.c_str());
  return escrito;
}

expected<EstadoDeCarpeta, Error> preparar_una(const fs::path& carpeta) {
  std::error_code error;
  fs::create_directories(carpeta, error);
  if (error) {
    // Not allowed to make it: there is no folder to keep anything in, but nothing is in the
    // way either, so the program can still work in memory.
    if (error == std::errc::permission_denied || error == std::errc::read_only_file_system) {
      return EstadoDeCarpeta::solo_lectura;
    }
    if (error == std::errc::file_exists || error == std::errc::not_a_directory) {
      return unexpected(carpeta.string() + " is not a folder");
    }
    return unexpected(motivo(carpeta, error));
  }
  // create_directories follows a link to a folder; a link to anything else, or a dangling one,
  // ends up here.
  if (!fs::is_directory(carpeta, error))
    return unexpected(carpeta.string() + " is not a folder");
  return se_puede_escribir(carpeta) ? EstadoDeCarpeta::escribible : EstadoDeCarpeta::solo_lectura;
}

}  // namespace

bool queda_sitio_en(const fs::path& carpeta) {
  std::error_code error;
  const fs::space_info espacio = fs::space(carpeta, error);
  // A folder whose room cannot be told is not called full.
  return error || espacio.available >= bytes_de_la_prueba_de_escritura;
}

expected<CarpetasListas, Error> preparar_carpetas(const fs::path& datos, const fs::path& cache) {
  VELMOR_TOMAR(de_datos, preparar_una(datos));
  VELMOR_TOMAR(de_cache, preparar_una(cache));
  CarpetasListas listas;
  if (de_datos == EstadoDeCarpeta::solo_lectura || de_cache == EstadoDeCarpeta::solo_lectura) {
    listas.modo = shell::ModoDeDatos::en_memoria;
    return listas;
  }
  // Both folders hold stores: the site data in one, the HSTS list and the caches' salts in the
  // other.
  listas.apartados = apartar_almacenes_danados(datos);
  for (fs::path& apartado : apartar_almacenes_danados(cache))
    listas.apartados.push_back(std::move(apartado));
  return listas;
}

}  // namespace velmor
