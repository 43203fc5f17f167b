// Menus and their items as pages hold them: resources of the window whose page made them,
// named to pages as [rid, kind].
#pragma once

#include <glib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/facultades/image.hpp"
#include "shell/facultades/resources.hpp"
#include "shell/json.hpp"
#include "shell/vocabulario_del_menu.hpp"

namespace velmor::shell {

// Kinds, as pages name them: "Menu" (a menu bar or pop-up), "Submenu", "MenuItem", "Check",
// "Icon", "Predefined".
enum class ClaseDeMenu : std::uint8_t { menu, submenu, elemento, casilla, icono, predefinido };

inline constexpr std::array<std::pair<std::string_view, ClaseDeMenu>, 6> nombres_de_clase = {{
    {"Menu", ClaseDeMenu::menu},
    {"Submenu", ClaseDeMenu::submenu},
    {"MenuItem", ClaseDeMenu::elemento},
    {"Check", ClaseDeMenu::casilla},
    {"Icon", ClaseDeMenu::icono},
    {"Predefined", ClaseDeMenu::predefinido},
}};

std::string_view nombre_de_clase(ClaseDeMenu clase);
std::optional<ClaseDeMenu> clase_llamada(std::string_view nombre);

// The predefined items pages may ask for, by the name they use, and the standard item each one
// is. Those without one belong to the macOS application menu and cannot be made here.
struct Predefinido {
  std::string_view nombre;
  std::optional<ElementoEstandar> elemento;
};

inline constexpr std::array<Predefinido, 18> predefinidos = {{
    {"Separator", ElementoEstandar::separador},
    {"Copy", ElementoEstandar::copiar},
    {"Cut", ElementoEstandar::cortar},
    {"Paste", ElementoEstandar::pegar},
    {"SelectAll", ElementoEstandar::seleccionar_todo},
    {"Undo", ElementoEstandar::deshacer},
    {"Redo", ElementoEstandar::rehacer},
    {"Minimize", ElementoEstandar::minimizar},
    {"Maximize", ElementoEstandar::zoom},
    {"Fullscreen", ElementoEstandar::pantalla_completa},
    {"CloseWindow", ElementoEstandar::cerrar_ventana},
    {"Quit", ElementoEstandar::salir},
    {"About", ElementoEstandar::acerca_de},
    {"Hide", std::nullopt},
    {"HideOthers", std::nullopt},
    {"ShowAll", std::nullopt},
    {"Services", std::nullopt},
    {"BringAllToFront", std::nullopt},
}};

const Predefinido* predefinido_llamado(std::string_view nombre);

// A GVariant held by one reference of its own.
class Variante {
 public:
  Variante() = default;
  // Takes over a reference the caller owns, sinking a floating one.
  explicit Variante(GVariant* v) : v_(v != nullptr ? g_variant_take_ref(v) : nullptr) {}
  Variante(const Variante& o) : v_(o.v_ != nullptr ? g_variant_ref(o.v_) : nullptr) {}
  Variante& operator=(Variante o) noexcept {
    std::swap(v_, o.v_);
    return *this;
  }
  ~Variante() {
    if (v_ != nullptr)
      g_variant_unref(v_);
  }
  GVariant* get() const { return v_; }

 private:
  GVariant* v_ = nullptr;
};

class ElementoDeMenu final : public Recurso {
 public:
  ClaseDeMenu clase = ClaseDeMenu::elemento;
  std::string identificador;
  std::string texto;
  bool habilitado = true;
  bool marcado = false;
  std::string atajo;  // GTK's accelerator text; empty for none
  std::shared_ptr<Imagen> icono;
  std::vector<std::shared_ptr<ElementoDeMenu>> hijos;
  // A predefined item is a standard one, or, taken over from the default menu, keeps that
  // menu's action and its target.
  std::optional<ElementoEstandar> estandar;
  std::string accion_importada;  // detailed action name of an imported item
  Variante destino_importado;

  bool es_separador() const {
    return clase == ClaseDeMenu::predefinido && estandar == ElementoEstandar::separador;
  }
  bool es_importado() const { return clase == ClaseDeMenu::predefinido && !estandar; }
  bool tiene_hijos() const { return clase == ClaseDeMenu::menu || clase == ClaseDeMenu::submenu; }
  // Items of a page's own take an accelerator that works; predefined ones only show theirs.
  bool toma_atajo() const {
    return clase == ClaseDeMenu::elemento || clase == ClaseDeMenu::casilla ||
           clase == ClaseDeMenu::icono;
  }
  // The name of its action in its window's group.
  std::string nombre_de_accion() const {
    std::string nombre = "e";
    nombre += std::to_string(id);
    return nombre;
  }
};

// Whether `buscado` is `menu` or lies anywhere below it.
bool contiene(const ElementoDeMenu& menu, const ElementoDeMenu& buscado);

// [rid, kind], as answers name an item.
Json referencia(const ElementoDeMenu& elemento);

}  // namespace velmor::shell
