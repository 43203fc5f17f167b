// The application's two folders (site data and cache), made ready before the window exists.
// Plain C++ over the file system, so that every damaged case is tested without a display.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/resultado.hpp"
#include "shell/aplicacion.hpp"

namespace velmor {

struct CarpetasListas {
  shell::ModoDeDatos modo = shell::ModoDeDatos::persistente;
  // Stores of the data folder that could not be what they should be, each moved aside to the
  // path given; WebKit makes fresh ones in their place.
  std::vector<std::filesystem::path> apartados;
};

// Creates both folders when they are missing and checks them. A path that cannot be a folder
// (a file stands there, or a part of the path is not a folder) is an error, with its reason.
// A folder that cannot be written, or cannot be created for lack of permission, leaves the
// program working in memory. In a data folder that can be written, every store that cannot
// be opened as what it should be is moved aside.
expected<CarpetasListas, Error> preparar_carpetas(const std::filesystem::path& datos,
                                                  const std::filesystem::path& cache);

// The data folder's SQLite stores (the cookie database, site storage) whose first bytes are not
// a SQLite database's, each renamed with the suffix ".danado" (".danado.2", ... when taken)
// together with its journal files. Returns the new paths.
std::vector<std::filesystem::path> apartar_almacenes_danados(const std::filesystem::path& datos);

// The notices the window shows once, in the order given.
inline constexpr const char* aviso_en_memoria =
    "Velmor no puede guardar nada en sus carpetas de este equipo: lo que hagas en esta sesión "
    "no se conservará al cerrar.";
inline constexpr const char* aviso_almacen_rehecho =
    "Se han rehecho los datos guardados de Velmor porque estaban dañados: puede que tengas que "
    "volver a iniciar sesión.";

}  // namespace velmor
