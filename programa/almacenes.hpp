// The stores the web engine keeps in the application's folders, each checked for what it is
// before the engine opens any of them: its SQLite databases by SQLite itself, its salts by the
// shape the engine writes them in. Plain C++ over the file system and SQLite, tested without a
// display.
#pragma once

#include <filesystem>
#include <vector>

namespace velmor {

// What a path of the folders is by its name, the one thing the engine fixes about it.
enum class ClaseDeAlmacen {
  ninguna,        // not a store: left alone
  base_de_datos,  // a SQLite database: cookies, local storage, IndexedDB, HSTS
  sal,            // the 8 random bytes the engine names its storage folders with
};

enum class EstadoDeAlmacen {
  sano,
  danado,
  // Not judged, and left to the engine: a link, a file that cannot be read, a database another
  // process has locked or whose interrupted transaction only a writer can roll back.
  sin_veredicto,
};

ClaseDeAlmacen clase_de_almacen(const std::filesystem::path& ruta);

// Judges the path as a store of that kind, without writing to it. An empty database file is
// sound (SQLite takes it as new); a folder, a pipe or a device where a file belongs is damaged.
EstadoDeAlmacen comprobar_almacen(const std::filesystem::path& ruta, ClaseDeAlmacen clase);

// Every damaged store under the folder (links are not followed; the cache's entries are not
// read), each renamed with the suffix ".danado" (".danado.2", ... when taken) together with
// its journal files. Returns the new paths. Whatever was moved aside once is never looked at
// again.
std::vector<std::filesystem::path> apartar_almacenes_danados(const std::filesystem::path& carpeta);

}  // namespace velmor
