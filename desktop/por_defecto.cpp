#include "desktop/por_defecto.hpp"

#include "desktop/menu.hpp"
#include "shell/extensiones.hpp"

namespace velmor::desktop {

shell::Constructor constructor_por_defecto() {
  shell::Constructor constructor;
  constructor.extensiones().instalar_menu = instalar_menu_por_defecto;
  return constructor;
}

}  // namespace velmor::desktop
