/*
 * Ties menu items to GTK actions, one action group per window label and one action per item in it.
 * accion_para makes or refreshes an item's action and returns its detailed name; choosing the item
 * then reaches activar, which does the standard job or sends the event to the window's pages.
 * recoger compares the items still held by menus with the stored accelerators and groups, and
 * drops what has no holder. An action dropped there is made again by the next accion_para for that
 * item.
 */
#include "shell/facultades/acciones_de_menu.hpp"

#include <set>

#include "shell/nucleo.hpp"
#include "shell/ordenes_estandar.hpp"

namespace velmor::shell {
namespace {

// "velmor-menu.e12": the name by which a window finds an item's action.
std::string nombre_detallado(std::string_view accion) {
  std::string nombre(grupo_de_acciones);
  nombre += '.';
  nombre += accion;
  return nombre;
}

}  // namespace

// What a signal handler needs to find its targets later. The window is kept by label and the item
// weakly, so an action never keeps a dropped item alive; activar looks both up again and does
// nothing if either is gone.
struct AccionesDeMenus::Activacion {
  AccionesDeMenus* acciones;
  std::string ventana;
  std::weak_ptr<ElementoDeMenu> elemento;
};

void AccionesDeMenus::activar(const Activacion& activacion, GSimpleAction* accion) {
  auto elemento = activacion.elemento.lock();
  RegistroDeVentana* ventana = nucleo_.ventana(activacion.ventana);
  if (!elemento || ventana == nullptr || ventana->liberada)
    return;
  if (elemento->clase == ClaseDeMenu::predefinido) {
    if (elemento->estandar)
      hacer(*elemento->estandar, nucleo_, ventana);
    // Predefined items stop here, with or without a standard job, so pages get no event for them.
    return;
  }
  if (elemento->clase == ClaseDeMenu::casilla) {
    elemento->marcado = !elemento->marcado;
    // With an activate handler connected, GSimpleAction does not toggle its state by itself, so
    // the new value is set here.
    g_simple_action_set_state(accion, g_variant_new_boolean(elemento->marcado));
  }
  if (DestinoDeEventos* eventos = nucleo_.eventos()) {
    eventos->emitir_a_la_ventana(
        evento_de_menu, activacion.ventana,
        Json::objeto({{"id", Json::texto(elemento->identificador)}}).serializar());
  }
}

GSimpleActionGroup* AccionesDeMenus::grupo_de(RegistroDeVentana& ventana) {
  auto& grupo = grupos_[ventana.etiqueta];
  if (!grupo) {
    grupo = Ref<GSimpleActionGroup>::adoptar(g_simple_action_group_new());
    gtk_widget_insert_action_group(GTK_WIDGET(ventana.ventana),
                                   std::string(grupo_de_acciones).c_str(),
                                   G_ACTION_GROUP(grupo.get()));
  }
  return grupo.get();
}

std::string AccionesDeMenus::accion_para(const std::shared_ptr<ElementoDeMenu>& elemento,
                                         RegistroDeVentana& ventana) {
  GSimpleActionGroup* grupo = grupo_de(ventana);
  const std::string nombre = elemento->nombre_de_accion();
  GAction* existente = g_action_map_lookup_action(G_ACTION_MAP(grupo), nombre.c_str());
  GSimpleAction* accion = existente != nullptr ? G_SIMPLE_ACTION(existente) : nullptr;
  if (accion == nullptr) {
    auto nueva = Ref<GSimpleAction>::adoptar(
        elemento->clase == ClaseDeMenu::casilla
            ? g_simple_action_new_stateful(nombre.c_str(), nullptr,
                                           g_variant_new_boolean(elemento->marcado))
            : g_simple_action_new(nombre.c_str(), nullptr));
    // The closure owns the Activacion and deletes it when the handler goes away with its action.
    g_signal_connect_data(
        nueva.get(), "activate", G_CALLBACK(+[](GSimpleAction* a, GVariant*, gpointer datos) {
          auto* activacion = static_cast<Activacion*>(datos);
          activacion->acciones->activar(*activacion, a);
        }),
        new Activacion{this, ventana.etiqueta, elemento},
        [](gpointer datos, GClosure*) { delete static_cast<Activacion*>(datos); }, GConnectFlags{});
    g_action_map_add_action(G_ACTION_MAP(grupo), G_ACTION(nueva.get()));
    accion = nueva.get();  // the group holds it from here on
  }
  // Runs for an existing action too, so changes made to the item since the last call reach this
  // window.
  g_simple_action_set_enabled(accion, elemento->habilitado);
  if (elemento->clase == ClaseDeMenu::casilla)
    g_simple_action_set_state(accion, g_variant_new_boolean(elemento->marcado));
  return nombre_detallado(nombre);
}

void AccionesDeMenus::recoger(const std::vector<const ElementoDeMenu*>& menus) {
  std::set<std::uint32_t> vivos;
  std::vector<const ElementoDeMenu*> pendientes = menus;
  std::map<std::string, std::string> atajos;
  while (!pendientes.empty()) {
    const ElementoDeMenu* e = pendientes.back();
    pendientes.pop_back();
    // An item reachable from several menus is handled once, which also ends the walk if menus form
    // a loop.
    if (!vivos.insert(e->id).second)
      continue;
    if (!e->atajo.empty() && e->clase != ClaseDeMenu::predefinido) {
      atajos.emplace(nombre_detallado(e->nombre_de_accion()), e->atajo);
    }
    for (const auto& hijo : e->hijos)
      pendientes.push_back(hijo.get());
  }

  GtkApplication* aplicacion = nucleo_.aplicacion();
  // Stale accelerators go first. One changed from F5 to F6 is cleared and erased here, so the next
  // loop sees it as missing and sets F6.
  for (auto it = atajos_.begin(); it != atajos_.end();) {
    const auto sigue = atajos.find(it->first);
    if (sigue != atajos.end() && sigue->second == it->second) {
      ++it;
      continue;
    }
    const char* ninguno[] = {nullptr};
    gtk_application_set_accels_for_action(aplicacion, it->first.c_str(), ninguno);
    it = atajos_.erase(it);
  }
  for (const auto& [accion, atajo] : atajos) {
    if (atajos_.contains(accion))
      continue;
    const char* uno[] = {atajo.c_str(), nullptr};
    gtk_application_set_accels_for_action(aplicacion, accion.c_str(), uno);
    atajos_.emplace(accion, atajo);
  }

  for (const auto& [etiqueta, grupo] : grupos_) {
    // The names are a copy, so removing actions during the walk is fine.
    g_auto(GStrv) nombres = g_action_group_list_actions(G_ACTION_GROUP(grupo.get()));
    for (char** nombre = nombres; nombre != nullptr && *nombre != nullptr; ++nombre) {
      // Every action of the group is named "e" + the item's number.
      const std::uint64_t id = g_ascii_strtoull(*nombre + 1, nullptr, 10);
      // For "e12" the number read is 12, and the action stays only if the walk met item 12.
      if (!vivos.contains(static_cast<std::uint32_t>(id)))
        g_action_map_remove_action(G_ACTION_MAP(grupo.get()), *nombre);
    }
  }
}

}  // namespace velmor::shell
