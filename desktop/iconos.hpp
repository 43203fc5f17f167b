// Where the window's icon comes from when the program runs from its build tree: the packaged
// icons are installed under the identifier's name into the desktop's icon theme, and the
// build tree carries the same layout so that an uninstalled run finds them too.
#pragma once

#include "shell/extensiones.hpp"

namespace velmor::desktop {

void iconos_del_arbol_de_construccion(shell::Nucleo& nucleo);

}  // namespace velmor::desktop
