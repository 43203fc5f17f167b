// The disk filling up while the program runs. The engine keeps writing site data, and says
// nothing when a write fails: a sign-in made then would be lost at the next start without a
// word. What it does say is when its cookies change, which is when a sign-in is about to be
// kept; the window then asks whether the data folder still has room, and says so once when it
// has not.
#pragma once

#include "shell/extensiones.hpp"

namespace velmor::desktop {

void vigilar_el_sitio(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
