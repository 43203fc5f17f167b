/*
 * Turns a menu element and its descendants into a GMenu tree. modelo_de walks the children and
 * groups them into sections, and item_de builds one entry for each child that is not a separator.
 * The two call each other for submenus, so the depth of the recursion is the depth of the menu.
 * The same window registry and action table go down through every level.
 */
#include "shell/facultades/modelos_de_menu.hpp"

#include <gtk/gtk.h>

#include <string>

namespace velmor::shell {
namespace {

Ref<GMenuItem> item_de(const std::shared_ptr<ElementoDeMenu>& e, RegistroDeVentana& ventana,
                       AccionesDeMenus& acciones) {
  // A page's text is shown as written.
  const std::string texto = etiqueta_para_gmenu(e->texto);
  // A submenu returns early, so an accelerator or icon set on it is not applied.
  if (e->clase == ClaseDeMenu::submenu) {
    auto sub = modelo_de(*e, ventana, acciones);
    auto item =
        Ref<GMenuItem>::adoptar(g_menu_item_new_submenu(texto.c_str(), G_MENU_MODEL(sub.get())));
    // GTK's menus keep a submenu insensitive while this action is disabled.
    const std::string accion = acciones.accion_para(e, ventana);
    g_menu_item_set_attribute(item.get(), "submenu-action", "s", accion.c_str());
    return item;
  }
  Ref<GMenuItem> item;
  // An imported item with no action of its own stays without one; other items get theirs from
  // accion_para.
  if (e->es_importado()) {
    item = Ref<GMenuItem>::adoptar(g_menu_item_new(texto.c_str(), nullptr));
    if (!e->accion_importada.empty()) {
      g_menu_item_set_action_and_target_value(item.get(), e->accion_importada.c_str(),
                                              e->destino_importado.get());
    }
  } else {
    item = Ref<GMenuItem>::adoptar(
        g_menu_item_new(texto.c_str(), acciones.accion_para(e, ventana).c_str()));
  }
  if (!e->atajo.empty())
    g_menu_item_set_attribute(item.get(), "accel", "s", e->atajo.c_str());
  if (e->clase == ClaseDeMenu::icono && e->icono) {
    // g_bytes_new copies the pixels, so the texture does not depend on the icon's buffer
    // afterwards. Rows are packed with no padding: an icon 16 pixels wide has a stride of 64
    // bytes.
    g_autoptr(GBytes) bytes = g_bytes_new(e->icono->rgba.data(), e->icono->rgba.size());
    g_autoptr(GdkTexture) textura =
        gdk_memory_texture_new(static_cast<int>(e->icono->ancho), static_cast<int>(e->icono->alto),
                               GDK_MEMORY_R8G8B8A8, bytes, static_cast<gsize>(e->icono->ancho) * 4);
    g_menu_item_set_icon(item.get(), G_ICON(textura));
  }
  return item;
}

}  // namespace

Ref<GMenu> modelo_de(const ElementoDeMenu& menu, RegistroDeVentana& ventana,
                     AccionesDeMenus& acciones) {
  auto raiz = Ref<GMenu>::adoptar(g_menu_new());
  auto seccion = Ref<GMenu>::adoptar(g_menu_new());
  const auto cerrar_seccion = [&] {
    // Empty sections are dropped, so leading, trailing or doubled separators leave no gap: A,
    // separator, separator, B gives just [A] and [B].
    if (g_menu_model_get_n_items(G_MENU_MODEL(seccion.get())) == 0)
      return;
    g_menu_append_section(raiz.get(), nullptr, G_MENU_MODEL(seccion.get()));
    // The root keeps a reference to the section just appended, so later items need a new one or
    // they would land in the closed section.
    seccion = Ref<GMenu>::adoptar(g_menu_new());
  };
  for (const auto& hijo : menu.hijos) {
    if (hijo->es_separador()) {
      cerrar_seccion();
      continue;
    }
    g_menu_append_item(seccion.get(), item_de(hijo, ventana, acciones).get());
  }
  // The items after the last separator are still pending here.
  cerrar_seccion();
  return raiz;
}

}  // namespace velmor::shell
