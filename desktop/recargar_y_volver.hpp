// The keys every user of a web window expects, without items of their own in the menu: reload
// (F5, Ctrl+R), reload past the cache (Ctrl+Shift+R), back (Alt+Left, the mouse's back button)
// and forward (Alt+Right, the mouse's forward button).
#pragma once

#include "shell/extensiones.hpp"

namespace velmor::desktop {

void recargar_y_volver(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
