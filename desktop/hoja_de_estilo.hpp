// The program's own CSS, added to a display above the theme's.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace velmor::desktop {

void anadir_hoja_de_estilo(GdkDisplay* pantalla, const std::string& css);

}  // namespace velmor::desktop
