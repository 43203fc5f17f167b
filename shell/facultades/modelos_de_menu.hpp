// A page's menu as GTK shows it: a GMenu model whose items name their actions in the window.
#pragma once

#include <gio/gio.h>

#include "shell/facultades/acciones_de_menu.hpp"
#include "shell/facultades/elemento_de_menu.hpp"
#include "shell/objeto.hpp"

namespace velmor::shell {

struct RegistroDeVentana;

// Separators split the menu into sections; submenus, items and their icons and accelerators
// follow the resources as they are now. Items of a page's own and predefined ones get their
// actions from `acciones`; items taken over from the default menu keep that menu's actions.
Ref<GMenu> modelo_de(const ElementoDeMenu& menu, RegistroDeVentana& ventana,
                     AccionesDeMenus& acciones);

}  // namespace velmor::shell
