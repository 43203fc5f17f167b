#include "programa/carpetas.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace velmor {
namespace {

namespace fs = std::filesystem;

enum class EstadoDeCarpeta { escribible, solo_lectura };

std::string motivo(const fs::path& ruta, const std::error_code& error) {
  return ruta.string() + ": " + error.message();
}

// Writing is proved by writing: permissions, read-only mounts and quotas all show up here.
bool se_puede_escribir(const fs::path& carpeta) {
  std::string plantilla = (carpeta / ".velmor-prueba-XXXXXX").string();
  const int fd = ::mkstemp(plantilla.data());
  if (fd < 0)
    return false;
  const bool escrito = ::write(fd, "v", 1) == 1;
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

// A SQLite database file starts with these 16 bytes; an empty file is a database not yet
// written, which SQLite takes as new.
constexpr std::array<char, 16> cabecera_sqlite = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                                  'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

bool es_almacen(const fs::path& ruta) {
  const std::string extension = ruta.extension().string();
  return extension == ".sqlite" || extension == ".sqlite3" || extension == ".db";
}

bool esta_danado(const fs::path& ruta) {
  std::error_code error;
  const auto tamano = fs::file_size(ruta, error);
  if (error || tamano == 0)
    return false;
  // A file that cannot be read is left to the web view: moving it would not make it readable.
  std::ifstream fichero(ruta, std::ios::binary);
  if (!fichero.is_open())
    return false;
  std::array<char, 16> leido{};
  fichero.read(leido.data(), leido.size());
  return fichero.gcount() != static_cast<std::streamsize>(leido.size()) || leido != cabecera_sqlite;
}

fs::path destino_libre(const fs::path& ruta) {
  fs::path destino = ruta;
  destino += ".danado";
  std::error_code error;
  for (int n = 2; fs::symlink_status(destino, error).type() != fs::file_type::not_found; ++n) {
    destino = ruta;
    destino += ".danado." + std::to_string(n);
  }
  return destino;
}

}  // namespace

std::vector<fs::path> apartar_almacenes_danados(const fs::path& datos) {
  std::vector<fs::path> danados;
  std::error_code error;
  // Links are not followed: only what lives in the folder itself is the program's to move.
  for (fs::recursive_directory_iterator
           it(datos, fs::directory_options::skip_permission_denied, error),
       fin;
       !error && it != fin; it.increment(error)) {
    if (it.depth() > 8) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(error) && es_almacen(it->path()) && esta_danado(it->path())) {
      danados.push_back(it->path());
    }
  }
  std::vector<fs::path> apartados;
  for (const fs::path& ruta : danados) {
    const fs::path destino = destino_libre(ruta);
    fs::rename(ruta, destino, error);
    if (error)
      continue;
    apartados.push_back(destino);
    // The journals belong to the damaged file: left behind, SQLite would try to apply them to
    // the fresh one.
    for (const char* sufijo : {"-wal", "-shm", "-journal"}) {
      fs::path diario = ruta;
      diario += sufijo;
      if (fs::symlink_status(diario, error).type() == fs::file_type::not_found)
        continue;
      fs::path destino_del_diario = destino;
      destino_del_diario += sufijo;
      fs::rename(diario, destino_del_diario, error);
    }
  }
  return apartados;
}

expected<CarpetasListas, Error> preparar_carpetas(const fs::path& datos, const fs::path& cache) {
  VELMOR_TOMAR(de_datos, preparar_una(datos));
  VELMOR_TOMAR(de_cache, preparar_una(cache));
  CarpetasListas listas;
  if (de_datos == EstadoDeCarpeta::solo_lectura || de_cache == EstadoDeCarpeta::solo_lectura) {
    listas.modo = shell::ModoDeDatos::en_memoria;
    return listas;
  }
  listas.apartados = apartar_almacenes_danados(datos);
  return listas;
}

}  // namespace velmor
