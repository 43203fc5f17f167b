#include "programa/almacenes.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace velmor {
namespace {

namespace fs = std::filesystem;

// The engine writes each salt as 8 random bytes in one go, and reads the first 8 back: any
// other size was not written by it, and names none of the folders it made.
constexpr std::uintmax_t tamano_de_la_sal = 8;

// How long the check waits for a database another process holds (a second start while the
// first window is open) before it gives up judging it.
constexpr int espera_por_un_cerrojo_ms = 100;

bool es_veredicto_de_dano(int codigo) {
  const int primario = codigo & 0xff;
  return primario == SQLITE_CORRUPT || primario == SQLITE_NOTADB;
}

struct CerrarBase {
  void operator()(sqlite3* base) const { sqlite3_close_v2(base); }
};
struct FinalizarSentencia {
  void operator()(sqlite3_stmt* sentencia) const { sqlite3_finalize(sentencia); }
};

EstadoDeAlmacen veredicto_del_error(sqlite3* base) {
  return es_veredicto_de_dano(sqlite3_extended_errcode(base)) ? EstadoDeAlmacen::danado
                                                              : EstadoDeAlmacen::sin_veredicto;
}

// The journal of a transaction a crash cut short: only a connection that may write can roll it
// back, and until then nothing can be read.
bool falta_deshacer(sqlite3* base) {
  const int codigo = sqlite3_extended_errcode(base);
  return codigo == SQLITE_READONLY_ROLLBACK || codigo == SQLITE_READONLY_RECOVERY;
}

enum class Apertura { solo_lectura, para_deshacer };

// The cookie jar's table, as the engine writes it, holds a value in every column; one it
// cannot read back (a name, value, host, expiry or SameSite that is NULL, as a flipped byte in a
// row's header makes it while every page stays sound) ends the engine's network process each
// time it loads the cookies, and no page ever loads again. Measured column by column: a NULL
// path, access time or flag is read back as a default, and is left alone.
constexpr const char* galletas_que_el_motor_no_lee =
    "SELECT 1 FROM moz_cookies WHERE name IS NULL OR value IS NULL OR host IS NULL OR "
    "expiry IS NULL OR sameSite IS NULL LIMIT 1";

// Whether the database holds rows the engine cannot read; a table it does not have (another
// store, an older layout) is not a verdict.
bool tiene_filas_ilegibles(sqlite3* base, const char* consulta) {
  sqlite3_stmt* preparada = nullptr;
  if (sqlite3_prepare_v2(base, consulta, -1, &preparada, nullptr) != SQLITE_OK) {
    sqlite3_finalize(preparada);
    return false;
  }
  const std::unique_ptr<sqlite3_stmt, FinalizarSentencia> sentencia(preparada);
  return sqlite3_step(sentencia.get()) == SQLITE_ROW;
}

// SQLite's own integrity check: the file's header, every page's shape and the b-trees that
// link them, in one pass over the file (about a millisecond for a cookie database of
// thousands of rows). Opened read-only, so that nothing the engine left (a write-ahead log, a
// journal) is applied or removed here; only a journal that has to be rolled back before
// anything can be read is rolled back, by SQLite, as the engine's first open would.
EstadoDeAlmacen comprobar_base_de_datos(const fs::path& ruta, Apertura apertura) {
  const int opciones =
      (apertura == Apertura::solo_lectura ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
      SQLITE_OPEN_NOMUTEX;
  sqlite3* abierta = nullptr;
  const int al_abrir = sqlite3_open_v2(ruta.c_str(), &abierta, opciones, nullptr);
  const std::unique_ptr<sqlite3, CerrarBase> base(abierta);
  if (!base)
    return EstadoDeAlmacen::sin_veredicto;
  const auto sin_leer = [&] {
    if (apertura == Apertura::solo_lectura && falta_deshacer(base.get()))
      return comprobar_base_de_datos(ruta, Apertura::para_deshacer);
    return veredicto_del_error(base.get());
  };
  if (al_abrir != SQLITE_OK)
    return sin_leer();
  sqlite3_busy_timeout(base.get(), espera_por_un_cerrojo_ms);
  sqlite3_stmt* preparada = nullptr;
  const int al_preparar =
      sqlite3_prepare_v2(base.get(), "PRAGMA quick_check", -1, &preparada, nullptr);
  const std::unique_ptr<sqlite3_stmt, FinalizarSentencia> sentencia(preparada);
  if (al_preparar != SQLITE_OK)
    return sin_leer();
  // A sound database answers with the one row "ok"; any other row names a fault.
  bool solo_ok = true;
  int filas = 0;
  int paso = SQLITE_ROW;
  while ((paso = sqlite3_step(sentencia.get())) == SQLITE_ROW) {
    ++filas;
    const auto* texto = sqlite3_column_text(sentencia.get(), 0);
    if (texto == nullptr || std::string_view(reinterpret_cast<const char*>(texto)) != "ok")
      solo_ok = false;
  }
  if (paso != SQLITE_DONE)
    return sin_leer();
  if (!solo_ok || filas != 1)
    return EstadoDeAlmacen::danado;
  return tiene_filas_ilegibles(base.get(), galletas_que_el_motor_no_lee) ? EstadoDeAlmacen::danado
                                                                         : EstadoDeAlmacen::sano;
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

bool fue_apartado(const fs::path& ruta) {
  return ruta.filename().string().find(".danado") != std::string::npos;
}

// The network cache's entries and blobs: thousands of files, none of them a store.
bool es_de_entradas(const fs::path& ruta) {
  const fs::path nombre = ruta.filename();
  return nombre == "Records" || nombre == "Blobs";
}

constexpr int profundidad_maxima = 8;

}  // namespace

ClaseDeAlmacen clase_de_almacen(const fs::path& ruta) {
  const fs::path extension = ruta.extension();
  if (extension == ".sqlite" || extension == ".sqlite3" || extension == ".db")
    return ClaseDeAlmacen::base_de_datos;
  if (ruta.filename() == "salt")
    return ClaseDeAlmacen::sal;
  return ClaseDeAlmacen::ninguna;
}

EstadoDeAlmacen comprobar_almacen(const fs::path& ruta, ClaseDeAlmacen clase) {
  if (clase == ClaseDeAlmacen::ninguna)
    return EstadoDeAlmacen::sano;
  std::error_code error;
  const fs::file_status estado = fs::symlink_status(ruta, error);
  if (error)
    return EstadoDeAlmacen::sin_veredicto;
  switch (estado.type()) {
    case fs::file_type::regular:
      break;
    case fs::file_type::not_found:
    case fs::file_type::symlink:
    case fs::file_type::unknown:
    case fs::file_type::none:
      return EstadoDeAlmacen::sin_veredicto;
    default:
      // A folder, a pipe, a socket or a device: the engine can make nothing of it, and
      // opening a pipe would wait for a writer that never comes.
      return EstadoDeAlmacen::danado;
  }
  const std::uintmax_t tamano = fs::file_size(ruta, error);
  if (error)
    return EstadoDeAlmacen::sin_veredicto;
  if (clase == ClaseDeAlmacen::sal)
    return tamano == tamano_de_la_sal ? EstadoDeAlmacen::sano : EstadoDeAlmacen::danado;
  if (tamano == 0)
    return EstadoDeAlmacen::sano;
  return comprobar_base_de_datos(ruta, Apertura::solo_lectura);
}

std::vector<fs::path> apartar_almacenes_danados(const fs::path& carpeta) {
  std::vector<fs::path> danados;
  std::error_code error;
  for (fs::recursive_directory_iterator
           it(carpeta, fs::directory_options::skip_permission_denied, error),
       fin;
       !error && it != fin; it.increment(error)) {
    const fs::path& ruta = it->path();
    const bool es_carpeta = it->is_directory(error) && !it->is_symlink(error);
    if (fue_apartado(ruta) || (es_carpeta && es_de_entradas(ruta))) {
      it.disable_recursion_pending();
      continue;
    }
    const ClaseDeAlmacen clase = clase_de_almacen(ruta);
    if (clase != ClaseDeAlmacen::ninguna &&
        comprobar_almacen(ruta, clase) == EstadoDeAlmacen::danado) {
      danados.push_back(ruta);
      it.disable_recursion_pending();
      continue;
    }
    if (it.depth() >= profundidad_maxima)
      it.disable_recursion_pending();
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

}  // namespace velmor
