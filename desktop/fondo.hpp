// The colour under the launch page. The window maps well before the web process paints its
// first frame; until then, and under the page while it loads, the window and the web view
// show the launch page's own background, light or dark as the page will choose it, so the
// window never flashes white before the page appears over it.
#pragma once

#include <gtk/gtk.h>

#include "shell/extensiones.hpp"

namespace velmor::desktop {

enum class Esquema { claro, oscuro };

// The scheme of the theme GTK has actually loaded, told by the colour it gives text: light
// text is a dark theme. Settings do not say it: GTK_THEME=Adwaita:dark, or a high-contrast
// dark theme, leave both the dark preference and the theme's name as they were.
Esquema esquema_por_el_texto(double rojo, double verde, double azul);  // 0..1 each
Esquema esquema_de_la_ventana(GtkWidget* widget);

// For each web view: the launch page's background on the window and under the page, kept
// in step with the desktop's scheme, while the window shows the program's own pages.
void fondo_de_la_pagina_de_inicio(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
