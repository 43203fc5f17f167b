// The application's two folders (site data and cache), made ready before the window exists.
// Plain C++ over the file system, so that every damaged case is tested without a display.
#pragma once

#include <cstddef>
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

// What a folder must take to be kept in: the engine's first writes after a sign-in (the
// cookie database with its journal, a site's local storage and IndexedDB with their
// write-ahead logs) come to about 300 KiB.
inline constexpr std::size_t bytes_de_la_prueba_de_escritura = std::size_t{512} * 1024;

// Creates both folders when they are missing and checks them. A path that cannot be a folder
// (a file stands there, or a part of the path is not a folder) is an error, with its reason.
// A folder that cannot be written, cannot take as much as a sign-in writes, or cannot be
// created for lack of permission, leaves the program working in memory. In folders that can be
// written, every damaged store is moved aside (see almacenes.hpp).
expected<CarpetasListas, Error> preparar_carpetas(const std::filesystem::path& datos,
                                                  const std::filesystem::path& cache);

// Whether the folder's file system still has room for what a sign-in writes (asked while the
// program runs, where writing a probe each time would cost more than it tells).
bool queda_sitio_en(const std::filesystem::path& carpeta);

// The notices the window shows once, in the order given.
inline constexpr const char* aviso_en_memoria =
    "Velmor no puede guardar nada en sus carpetas de este equipo: lo que hagas en esta sesión "
    "no se conservará al cerrar.";
inline constexpr const char* aviso_sin_sitio =
    "El disco de este equipo está lleno: Velmor no puede guardar lo que hagas hasta que "
    "liberes espacio.";
inline constexpr const char* aviso_almacen_rehecho =
    "Se han rehecho los datos guardados de Velmor porque estaban dañados: puede que tengas que "
    "volver a iniciar sesión.";

}  // namespace velmor
