// What the window says in its own voice, in the launch page's colours: the notices that lie
// over the top of the page until the user puts them away, and the notice that takes the web
// view's place when the page cannot go on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/extensiones.hpp"

namespace velmor::desktop {

inline constexpr const char* texto_detenido = "Velmor se ha detenido";
inline constexpr const char* texto_detenido_explicacion =
    "La página se ha cerrado varias veces seguidas.";
inline constexpr const char* texto_empezar_de_nuevo = "Empezar de nuevo";
inline constexpr const char* texto_entendido = "Entendido";

// Shows the notices the application was given for its first window, once.
void mostrar_avisos(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

// Puts the stopped notice in the web view's place; its one button calls `empezar` after
// giving the place back to the web view.
void mostrar_detenido(shell::RegistroDeVentana& registro, std::function<void()> empezar);

}  // namespace velmor::desktop
