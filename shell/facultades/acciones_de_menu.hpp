// The actions behind the items of pages' menus, and what choosing one does: a predefined item
// does its standard job; an item of a page's own tells the window's pages, with the event
// "velmor://menu" and the payload {"id"}, a Check item flipping first.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/facultades/elemento_de_menu.hpp"
#include "shell/objeto.hpp"

namespace velmor::shell {

class Nucleo;
struct RegistroDeVentana;

inline constexpr std::string_view evento_de_menu = "velmor://menu";
// The prefix of the items' actions in each window.
inline constexpr std::string_view grupo_de_acciones = "velmor-menu";

class AccionesDeMenus {
 public:
  explicit AccionesDeMenus(Nucleo& nucleo) : nucleo_(nucleo) {}

  // The detailed name of the action of an item of a page's own or a predefined one in
  // `ventana`, made on first use and kept in step with the item (enabled, checked).
  std::string accion_para(const std::shared_ptr<ElementoDeMenu>& elemento,
                          RegistroDeVentana& ventana);

  // An item has its accelerator and its action only while a menu holds it: one of `menus` (the
  // menus shown or still open as resources), at any depth below it. An item removed from its
  // menu, or whose menu was closed or replaced, loses both, so pages that make and drop menus
  // leave nothing behind in the application's accelerator table or in the windows' groups.
  void recoger(const std::vector<const ElementoDeMenu*>& menus);

 private:
  struct Activacion;
  void activar(const Activacion& activacion, GSimpleAction* accion);
  GSimpleActionGroup* grupo_de(RegistroDeVentana& ventana);

  Nucleo& nucleo_;
  std::map<std::string, Ref<GSimpleActionGroup>, std::less<>> grupos_;
  // The accelerators set in the application for items' actions, by detailed action name.
  std::map<std::string, std::string> atajos_;
};

}  // namespace velmor::shell
