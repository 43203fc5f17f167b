// A window nobody can see draws nothing. WebKit stops a minimized window's page by itself;
// a window the window manager has unmapped without minimizing it (another workspace, a
// hidden application) still looks shown to WebKit, whose page would go on painting its
// animations for nobody, and so would a window a Wayland compositor calls suspended (GTK 4.12
// and later say so). While the window is unmapped, minimized or suspended its content is
// hidden too, so the page sees itself hidden, as in a background tab, and paints no frames
// until the window is back.
#pragma once

#include "shell/extensiones.hpp"

namespace velmor::desktop {

enum class Vista { a_la_vista, oculta };

// From the window's surface: mapped or not, and minimized (or suspended) or not.
Vista vista_de(bool superficie_mapeada, bool minimizada);

void pausar_si_no_se_ve(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
