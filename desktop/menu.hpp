#pragma once

#include "shell/nucleo.hpp"

namespace velmor::desktop {

// Builds the default menu bar from the product name and version and installs it with its
// actions and accelerators. Runs once, while the application is built.
void instalar_menu_por_defecto(shell::Nucleo& nucleo);

}  // namespace velmor::desktop
