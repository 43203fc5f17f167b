// The keyboard is never left where the user cannot see it or get out of it: focus that lands
// inside the web view on a part of its own (a text view WebKit keeps hidden in it) goes back to
// the page, and Left and Right in a menu of the bar move to the menu beside it however the menu
// was opened, pointer or keyboard.
#pragma once

#include "shell/extensiones.hpp"

namespace velmor::desktop {

// Which way Left or Right goes along the bar: the next menu, the previous one, or nowhere (the
// key belongs to the open menu itself: into or out of a submenu).
enum class Paso { siguiente, anterior, ninguno };

// Right opens a submenu when the item that has the keyboard has one; Left closes the submenu
// when one is open. Otherwise they go along the bar.
Paso paso_en_la_barra(bool hacia_la_derecha, bool en_elemento_con_submenu, bool submenu_abierto);

// The item beside `actual` of `cuantos` along the bar, round from the last to the first.
int vecino_en_la_barra(int actual, int cuantos, Paso paso);

void sin_trampas_de_teclado(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
