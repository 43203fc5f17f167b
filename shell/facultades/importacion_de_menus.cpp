/*
 * Walks a GMenuModel recursively and rebuilds it as a tree of menu elements, entering each element
 * in the resource table under one window as it is made. The same elements are noted in a list that
 * spans the whole recursion. If the table refuses one at whatever depth, the error travels up to
 * the entry function, which takes the noted elements out again before passing it on.
 */
#include "shell/facultades/importacion_de_menus.hpp"

#include <vector>

namespace velmor::shell {
namespace {

class Importacion {
 public:
  // The window label is kept as a reference, so the caller's string must outlive this object.
  Importacion(TablaDeRecursos& recursos, const std::string& ventana)
      : recursos_(recursos), ventana_(ventana) {}

  // What was made so far, dropped again when the whole cannot be made.
  void deshacer() {
    for (const auto& e : hechos_)
      recursos_.quitar(e->id);
  }

  // The menu itself is registered before its items, so it has an id even when the model is empty.
  expected<std::shared_ptr<ElementoDeMenu>, Error> importar(GMenuModel* modelo, ClaseDeMenu clase,
                                                            std::string texto) {
    auto menu = std::make_shared<ElementoDeMenu>();
    menu->clase = clase;
    menu->texto = std::move(texto);
    VELMOR_COMPROBAR(agregar(menu));
    const int cuenta = g_menu_model_get_n_items(modelo);
    bool primera_seccion = true;
    for (int i = 0; i < cuenta; ++i) {
      g_autofree char* etiqueta = nullptr;
      g_menu_model_get_item_attribute(modelo, i, G_MENU_ATTRIBUTE_LABEL, "s", &etiqueta);
      // Labels are kept without their mnemonic marks.
      std::string limpia = etiqueta_de_gmenu(etiqueta == nullptr ? "" : etiqueta);
      g_autoptr(GMenuModel) seccion = g_menu_model_get_item_link(modelo, i, G_MENU_LINK_SECTION);
      g_autoptr(GMenuModel) sub = g_menu_model_get_item_link(modelo, i, G_MENU_LINK_SUBMENU);
      if (seccion != nullptr) {
        // A separator goes before a section unless it is the first section and nothing precedes
        // it. Two sections of two items each give item, item, separator, item, item.
        if (!primera_seccion || !menu->hijos.empty()) {
          auto separador = std::make_shared<ElementoDeMenu>();
          separador->clase = ClaseDeMenu::predefinido;
          separador->estandar = ElementoEstandar::separador;
          VELMOR_COMPROBAR(agregar(separador));
          menu->hijos.push_back(separador);
        }
        primera_seccion = false;
        // A section is flattened into its menu.
        VELMOR_TOMAR(dentro, importar(seccion, ClaseDeMenu::submenu, ""));
        // Only the section's children move over; its label is not carried along. The element that
        // held them was a temporary parent, so it leaves the table while the children keep their
        // own entries and ids.
        for (auto& hijo : dentro->hijos)
          menu->hijos.push_back(hijo);
        recursos_.quitar(dentro->id);
        continue;
      }
      if (sub != nullptr) {
        VELMOR_TOMAR(submenu, importar(sub, ClaseDeMenu::submenu, std::move(limpia)));
        menu->hijos.push_back(std::move(submenu));
        continue;
      }
      auto elemento = std::make_shared<ElementoDeMenu>();
      elemento->clase = ClaseDeMenu::predefinido;
      elemento->texto = std::move(limpia);
      g_autofree char* accion = nullptr;
      if (g_menu_model_get_item_attribute(modelo, i, G_MENU_ATTRIBUTE_ACTION, "s", &accion))
        elemento->accion_importada = accion;
      elemento->destino_importado = Variante(
          g_menu_model_get_item_attribute_value(modelo, i, G_MENU_ATTRIBUTE_TARGET, nullptr));
      g_autofree char* atajo = nullptr;
      if (g_menu_model_get_item_attribute(modelo, i, "accel", "s", &atajo))
        elemento->atajo = atajo;
      VELMOR_COMPROBAR(agregar(elemento));
      menu->hijos.push_back(std::move(elemento));
    }
    return menu;
  }

 private:
  expected<void, Error> agregar(const std::shared_ptr<ElementoDeMenu>& e) {
    auto id = recursos_.agregar(e, ventana_);
    if (!id)
      return unexpected(Error(id.error()));
    // The model's items are given no identifier of their own here, so the table id serves as text:
    // id 12 becomes "12".
    e->identificador = std::to_string(*id);
    hechos_.push_back(e);
    return {};
  }

  TablaDeRecursos& recursos_;
  const std::string& ventana_;
  std::vector<std::shared_ptr<ElementoDeMenu>> hechos_;
};

}  // namespace

// The root is made as a Menu, the kind that can later be set as an application or window menu.
expected<std::shared_ptr<ElementoDeMenu>, Error> importar_menu(GMenuModel* modelo,
                                                               TablaDeRecursos& recursos,
                                                               const std::string& ventana) {
  Importacion importacion(recursos, ventana);
  auto menu = importacion.importar(modelo, ClaseDeMenu::menu, "");
  if (!menu)
    importacion.deshacer();
  return menu;
}

}  // namespace velmor::shell
