/*
 * Translates between menu kinds and page names by linear search of the header's small tables, and
 * searches menu trees by identity.
 */
#include "shell/facultades/elemento_de_menu.hpp"

#include <algorithm>

namespace velmor::shell {

std::string_view nombre_de_clase(ClaseDeMenu clase) {
  for (const auto& [nombre, c] : nombres_de_clase) {
    if (c == clase)
      return nombre;
  }
  return "";
}

std::optional<ClaseDeMenu> clase_llamada(std::string_view nombre) {
  for (const auto& [n, clase] : nombres_de_clase) {
    if (n == nombre)
      return clase;
  }
  return std::nullopt;
}

// Null means an unknown name; "Hide" is found, but its elemento is empty.
const Predefinido* predefinido_llamado(std::string_view nombre) {
  for (const Predefinido& p : predefinidos) {
    if (p.nombre == nombre)
      return &p;
  }
  return nullptr;
}

// Compares addresses, not contents. The recursion needs non-null children and a tree without
// cycles to end.
bool contiene(const ElementoDeMenu& menu, const ElementoDeMenu& buscado) {
  if (&menu == &buscado)
    return true;
  return std::any_of(menu.hijos.begin(), menu.hijos.end(),
                     [&](const auto& hijo) { return contiene(*hijo, buscado); });
}

Json referencia(const ElementoDeMenu& elemento) {
  return Json::lista({Json::entero(elemento.id), Json::texto(nombre_de_clase(elemento.clase))});
}

}  // namespace velmor::shell
