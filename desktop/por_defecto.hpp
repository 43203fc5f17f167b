// The shell's builder with the desktop's defaults: the application menu and the fixed
// configuration of every web view.
#pragma once

#include "shell/aplicacion.hpp"

namespace velmor::desktop {

shell::Constructor constructor_por_defecto();

}  // namespace velmor::desktop
