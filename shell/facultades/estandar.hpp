#pragma once

#include <memory>
#include <vector>

#include "shell/facultad.hpp"

namespace velmor::shell {

// The shell's standard facilities in the order they are registered and initialised: path,
// event, window, webview, app, resources, image, menu, and then the channel facility through
// which pages fetch data streamed to them.
std::vector<std::unique_ptr<Facultad>> facultades_estandar();

// Each facility lives in a file of its own under shell/facultades/.
std::unique_ptr<Facultad> crear_facultad_de_rutas();
std::unique_ptr<Facultad> crear_facultad_de_eventos();
std::unique_ptr<Facultad> crear_facultad_de_ventanas();
std::unique_ptr<Facultad> crear_facultad_de_vistas_web();
std::unique_ptr<Facultad> crear_facultad_de_la_aplicacion();
std::unique_ptr<Facultad> crear_facultad_de_recursos();
std::unique_ptr<Facultad> crear_facultad_de_imagenes();
std::unique_ptr<Facultad> crear_facultad_de_menus();
std::unique_ptr<Facultad> crear_facultad_del_canal();

}  // namespace velmor::shell
