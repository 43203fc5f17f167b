// The colour under the launch page. The window maps well before the web process paints its
// first frame; until then, and under the page while it loads, the window and the web view
// show the launch page's own background, light or dark as the page will choose it, so the
// window never flashes white before the page appears over it.
#pragma once

#include <string_view>

#include "shell/extensiones.hpp"

namespace velmor::desktop {

enum class Esquema { claro, oscuro };

// The scheme WebKit answers "prefers-color-scheme" with, from GTK's settings: a dark
// application theme asked for, or a theme whose name is a dark variant.
Esquema esquema_de_gtk(bool prefiere_tema_oscuro, std::string_view nombre_del_tema);

// For each web view: the launch page's background on the window and under the page, kept
// in step with the desktop's scheme, while the window shows the program's own pages.
void fondo_de_la_pagina_de_inicio(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
