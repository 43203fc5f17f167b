// The default application menu: six menus of standard commands, described first as plain
// data (kinds, labels, key equivalents) and then turned into a GMenu model with application
// actions and accelerators. Building the data and the model needs no display.
#pragma once

#include <gio/gio.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/objeto.hpp"

namespace velmor::shell {
class Nucleo;
struct RegistroDeVentana;
}  // namespace velmor::shell

namespace velmor::desktop {

// Modifier flags of a key equivalent, named as the menu's design names them. How each maps
// to a key on this desktop is acelerador_gtk's business.
enum Modificador : unsigned {
  opcion = 1U << 0,
  mayusculas = 1U << 1,
  control = 1U << 2,
  comando = 1U << 3,
};

struct Atajo {
  char tecla = 0;  // a lower-case letter; 0 means no key equivalent
  unsigned modificadores = 0;
  friend bool operator==(const Atajo&, const Atajo&) = default;
};

enum class Clase {
  acerca_de,
  servicios,
  ocultar,
  ocultar_otras,
  salir,
  cerrar_ventana,
  deshacer,
  rehacer,
  cortar,
  copiar,
  pegar,
  seleccionar_todo,
  pantalla_completa,
  minimizar,
  zoom,
  separador,
};

// Who sees a key equivalent first. Commands of the application and the window answer at
// once, before the page and without waiting for it; the text-editing commands go to the
// page first, as typing does, and the menu's action runs only when the web view leaves the
// key unhandled.
enum class Turno { antes_que_la_pagina, despues_de_la_pagina };

// One row per kind: its stored label (access-key markers included), whether the shown label
// carries the application's name, the action it triggers and its key equivalent.
struct FilaDeClase {
  Clase clase;
  std::string_view etiqueta_guardada;
  bool lleva_el_nombre;
  std::string_view accion;  // an "app." action; empty for the separator and Services
  Atajo atajo;
  Turno turno;
};

inline constexpr std::array<FilaDeClase, 16> filas_de_clase = {{
    {Clase::acerca_de, "About", true, "acerca-de", {}, Turno::antes_que_la_pagina},
    {Clase::servicios, "Services", false, "", {}, Turno::antes_que_la_pagina},
    {Clase::ocultar, "Hide", true, "ocultar", {'h', comando}, Turno::antes_que_la_pagina},
    {Clase::ocultar_otras,
     "Hide Others",
     false,
     "ocultar-otras",
     {'h', opcion | comando},
     Turno::antes_que_la_pagina},
    {Clase::salir, "Quit", true, "salir", {'q', comando}, Turno::antes_que_la_pagina},
    {Clase::cerrar_ventana,
     "C&lose Window",
     false,
     "cerrar-ventana",
     {'w', comando},
     Turno::antes_que_la_pagina},
    {Clase::deshacer, "Undo", false, "deshacer", {'z', comando}, Turno::despues_de_la_pagina},
    {Clase::rehacer,
     "Redo",
     false,
     "rehacer",
     {'z', mayusculas | comando},
     Turno::despues_de_la_pagina},
    {Clase::cortar, "Cu&t", false, "cortar", {'x', comando}, Turno::despues_de_la_pagina},
    {Clase::copiar, "&Copy", false, "copiar", {'c', comando}, Turno::despues_de_la_pagina},
    {Clase::pegar, "&Paste", false, "pegar", {'v', comando}, Turno::despues_de_la_pagina},
    {Clase::seleccionar_todo,
     "Select &All",
     false,
     "seleccionar-todo",
     {'a', comando},
     Turno::despues_de_la_pagina},
    {Clase::pantalla_completa,
     "Toggle Full Screen",
     false,
     "pantalla-completa",
     {'f', control | comando},
     Turno::antes_que_la_pagina},
    {Clase::minimizar, "&Minimize", false, "minimizar", {'m', comando}, Turno::antes_que_la_pagina},
    {Clase::zoom, "Zoom", false, "zoom", {}, Turno::antes_que_la_pagina},
    {Clase::separador, "", false, "", {}, Turno::antes_que_la_pagina},
}};

const FilaDeClase& fila_de(Clase clase);

struct Elemento {
  Clase clase;
  std::string etiqueta;  // as shown, markers removed
  Atajo atajo;
  bool activo = true;
};

struct Submenu {
  std::string titulo;
  std::string identificador;  // empty when the submenu has none
  bool activo = true;
  std::vector<Elemento> elementos;
};

struct DatosDeAcercaDe {
  std::string nombre;
  std::string version;
};

struct BarraDeMenu {
  std::vector<Submenu> submenus;
  DatosDeAcercaDe acerca_de;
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

// The label shown for a stored label: the application's name (trimmed; ignored when absent or
// blank) follows the word for the kinds that carry it, and access-key markers are removed —
// a single "&" goes, "&&" stays as one "&", and an "&" in the name is kept as it is.
std::string etiqueta_mostrada(std::string_view guardada, bool lleva_el_nombre,
                              std::optional<std::string_view> nombre_de_la_aplicacion);

// GMenu labels read "_" as their own mnemonic marker, so a literal one is doubled.
std::string etiqueta_para_gmenu(std::string_view mostrada);

// The key equivalent in GTK's accelerator syntax: Command is Control here (the key every
// Linux application uses for these commands), Option is Alt, Control is Super and Shift is
// Shift. Empty for no key equivalent.
std::string acelerador_gtk(Atajo atajo);

// The name the desktop shows for the installed application: the Name of the desktop entry
// installed for the identifier, or nothing when none is installed.
std::optional<std::string> nombre_de_la_aplicacion(std::string_view identificador);

// The six menus, in order, as data.
BarraDeMenu menu_de_la_aplicacion(std::string_view nombre_del_producto, std::string_view version,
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

// Per window: the accelerators of the text-editing commands, heard only after the web view
// has left the key unhandled.
void atajos_de_edicion(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
