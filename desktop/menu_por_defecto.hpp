// The default application menu: six menus of standard items, described first as plain data
// (items, labels, key equivalents) and then turned into a GMenu model with application
// actions and accelerators. Building the data and the model needs no display.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/extensiones.hpp"
#include "shell/objeto.hpp"
#include "shell/vocabulario_del_menu.hpp"

namespace velmor::desktop {

struct Elemento {
  shell::ElementoEstandar clase;
  std::string etiqueta;  // as shown, markers removed
  shell::Atajo atajo;
  bool activo = true;
};

struct Submenu {
  std::string titulo;
  std::string identificador;  // empty when the submenu has none
  bool activo = true;
  std::vector<Elemento> elementos;
};

struct BarraDeMenu {
  std::vector<Submenu> submenus;
};

// What a menu that would otherwise be empty shows: one item, never enabled, saying so. Services
// has no services to offer on this desktop and Help no help of its own; an empty popover would
// look broken.
inline constexpr std::string_view etiqueta_sin_servicios = "No Services Apply";
inline constexpr std::string_view etiqueta_sin_ayuda = "No Help Available";
// The action of those items: it exists and is always disabled, so the items show greyed out.
inline constexpr std::string_view accion_sin_contenido = "sin-contenido";

// Identifiers of the two submenus that are looked up again once the bar is built.
inline constexpr std::string_view identificador_de_ventana = "ventana";
inline constexpr std::string_view identificador_de_ayuda = "ayuda";

// The six menus, in order, as data. The first is titled with the product name; About, Hide and
// Quit carry the name the desktop shows for the application.
BarraDeMenu menu_de_la_aplicacion(std::string_view nombre_del_producto,
                                  std::optional<std::string_view> nombre_de_la_aplicacion);

// The bar as a GMenu model: one submenu per menu, a section between separators, each item
// naming its "app." action and showing its accelerator.
shell::Ref<GMenu> modelo_de_menu(const BarraDeMenu& barra);

// Builds the bar from the application's identity and installs it: the model for every
// window's menu bar, the actions on the application, and the accelerators of the commands
// that answer before the page. Runs once, while the application is built.
void instalar_menu(shell::Nucleo& nucleo);

// Per window: when no menu of the bar is open any more, the keyboard goes back to the web view.
void devolver_el_teclado(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

// Checks again, once the loop is idle, whether the keyboard should go back to the web view:
// for what closes a menu without moving the window's focus.
void revisar_el_teclado(shell::RegistroDeVentana& registro);

// Per window: the accelerators of the text-editing commands, heard only after the web view
// has left the key unhandled.
void atajos_de_edicion(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
