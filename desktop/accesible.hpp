// What a screen reader reads of the window: the web view by the page's title, the menu bar and
// each of its menus by name, each menu item with its key equivalent, and none of the toolkit's
// containers that only lay the window out.
#pragma once

#include <string>
#include <string_view>

#include "shell/extensiones.hpp"

namespace velmor::desktop {

// The accessible name of the menu bar, made of the product's name.
std::string nombre_de_la_barra(std::string_view nombre_del_producto);

// A GTK accelerator ("<Control><Shift>z") as the key shortcut a screen reader announces, in
// the form of ARIA's aria-keyshortcuts ("Control+Shift+Z"); empty when it does not parse.
std::string atajo_para_lectores(std::string_view acelerador_gtk);

// Per window, before it is shown: roles and names, kept up to date as the page's title and the
// bar's menu change.
void nombrar_para_lectores(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
