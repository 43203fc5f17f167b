#include "desktop/menu.hpp"

#include "shell/objeto.hpp"

namespace velmor::desktop {

void instalar_menu_por_defecto(shell::Nucleo& nucleo) {
  auto barra = shell::Ref<GMenu>::adoptar(g_menu_new());
  nucleo.poner_menu(shell::Ref<GMenuModel>::compartir(G_MENU_MODEL(barra.get())));
}

}  // namespace velmor::desktop
