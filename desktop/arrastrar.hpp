// Files dragged onto a window: they never reach the page. The drag becomes the window's
// events (enter, over, drop, leave) with the paths and the pointer's position in the web
// view, and the user sees the copy cursor and an accepted drop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/extensiones.hpp"

namespace velmor::desktop {

struct Posicion {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// A coordinate in the web view, clamped to the 32-bit signed range (NaN counts as 0).
std::int32_t coordenada(double valor);

// The events' payloads as JSON text: enter and drop carry the paths and the position, over
// the position alone.
std::string carga_con_rutas(const std::vector<std::string>& rutas, Posicion posicion);
std::string carga_con_posicion(Posicion posicion);

void al_arrastrar(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
