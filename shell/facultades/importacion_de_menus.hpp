// A GMenu model (the application's default menu) taken over as a page's own menu resources,
// so that a page can change it and set it again.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "base/resultado.hpp"
#include "shell/facultades/elemento_de_menu.hpp"

namespace velmor::shell {

// Sections become runs of items with separators between them; submenus stay submenus; items
// keep their own actions, targets and accelerators. Every resource made belongs to `ventana`.
// Nothing is left behind when the table refuses one of them.
expected<std::shared_ptr<ElementoDeMenu>, Error> importar_menu(GMenuModel* modelo,
                                                               TablaDeRecursos& recursos,
                                                               const std::string& ventana);

}  // namespace velmor::shell
