// What the application's menus are made of, for the default menu and for the menus pages make
// through the menu facility alike: the standard items with their labels and key equivalents,
// how a key equivalent lands on this desktop's keys, and how a label is written for GMenu.
// None of it needs a display.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmor::shell {

// Modifier flags of a key equivalent, named as the menu's design names them. On this desktop
// Command is Control (the key every Linux application uses for its commands), Option is Alt,
// Shift is Shift, and Control, whose key Command has taken, is Super. Pages' accelerators are
// read into the same flags (leer_acelerador), so a word means one key in every menu.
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

enum class ElementoEstandar {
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

// One row per standard item: its stored label (access-key markers included), whether the
// shown label carries the application's name, the default menu's action for it and its key
// equivalent.
struct FilaEstandar {
  ElementoEstandar elemento;
  std::string_view etiqueta_guardada;
  bool lleva_el_nombre;
  std::string_view accion;  // an "app." action; empty for the separator and Services
  Atajo atajo;
  Turno turno;
};

inline constexpr std::array<FilaEstandar, 16> elementos_estandar = {{
    {ElementoEstandar::acerca_de, "About", true, "acerca-de", {}, Turno::antes_que_la_pagina},
    {ElementoEstandar::servicios, "Services", false, "", {}, Turno::antes_que_la_pagina},
    {ElementoEstandar::ocultar,
     "Hide",
     true,
     "ocultar",
     {'h', comando},
     Turno::antes_que_la_pagina},
    {ElementoEstandar::ocultar_otras,
     "Hide Others",
     false,
     "ocultar-otras",
     {'h', opcion | comando},
     Turno::antes_que_la_pagina},
    {ElementoEstandar::salir, "Quit", true, "salir", {'q', comando}, Turno::antes_que_la_pagina},
    {ElementoEstandar::cerrar_ventana,
     "C&lose Window",
     false,
     "cerrar-ventana",
     {'w', comando},
     Turno::antes_que_la_pagina},
    {ElementoEstandar::deshacer,
     "Undo",
     false,
     "deshacer",
     {'z', comando},
     Turno::despues_de_la_pagina},
    {ElementoEstandar::rehacer,
     "Redo",
     false,
     "rehacer",
     {'z', mayusculas | comando},
     Turno::despues_de_la_pagina},
    {ElementoEstandar::cortar,
     "Cu&t",
     false,
     "cortar",
     {'x', comando},
     Turno::despues_de_la_pagina},
    {ElementoEstandar::copiar,
     "&Copy",
     false,
     "copiar",
     {'c', comando},
     Turno::despues_de_la_pagina},
    {ElementoEstandar::pegar,
     "&Paste",
     false,
     "pegar",
     {'v', comando},
     Turno::despues_de_la_pagina},
    {ElementoEstandar::seleccionar_todo,
     "Select &All",
     false,
     "seleccionar-todo",
     {'a', comando},
     Turno::despues_de_la_pagina},
    {ElementoEstandar::pantalla_completa,
     "Toggle Full Screen",
     false,
     "pantalla-completa",
     {'f', control | comando},
     Turno::antes_que_la_pagina},
    {ElementoEstandar::minimizar,
     "&Minimize",
     false,
     "minimizar",
     {'m', comando},
     Turno::antes_que_la_pagina},
    {ElementoEstandar::zoom, "Zoom", false, "zoom", {}, Turno::antes_que_la_pagina},
    {ElementoEstandar::separador, "", false, "", {}, Turno::antes_que_la_pagina},
}};

const FilaEstandar& fila_de(ElementoEstandar elemento);

// The label shown for a stored label: the application's name (trimmed; ignored when absent or
// blank) follows the word for the items that carry it, and access-key markers are removed —
// a single "&" goes, "&&" stays as one "&", and an "&" in the name is kept as it is.
std::string etiqueta_mostrada(std::string_view guardada, bool lleva_el_nombre,
                              std::optional<std::string_view> nombre_de_la_aplicacion);

// The label a standard item shows, named after the application where the item says so.
std::string etiqueta_estandar(ElementoEstandar elemento,
                              std::optional<std::string_view> nombre_de_la_aplicacion);

// GMenu labels read "_" as their own mnemonic marker, so a literal one is doubled; and back.
std::string etiqueta_para_gmenu(std::string_view mostrada);
std::string etiqueta_de_gmenu(std::string_view marcada);

// A key equivalent in GTK's accelerator syntax, with the modifiers mapped as Modificador says;
// empty for no key equivalent. `tecla` is a GDK key name ("k", "Return", "F5").
std::string acelerador_gtk(unsigned modificadores, std::string_view tecla);
std::string acelerador_gtk(Atajo atajo);

// A page's accelerator ("CmdOrCtrl+Shift+K", "Alt+F5", "Ctrl++") in GTK's syntax, or nothing
// when it is not one: an unknown modifier, no key, or a key GDK has no name for. Words are
// read without regard to case.
std::optional<std::string> leer_acelerador(std::string_view texto);

// The name the desktop shows for the installed application: the Name of the desktop entry
// installed for the identifier, or nothing when none is installed.
std::optional<std::string> nombre_de_la_aplicacion(std::string_view identificador);

}  // namespace velmor::shell
