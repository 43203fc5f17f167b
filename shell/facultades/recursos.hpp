// The resources pages create through the bridge (images, menus and their items), by number.
// A resource belongs to the window whose page created it and goes when that window's main
// frame shows a new document, so a page can never reach what an earlier page left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "shell/facultad.hpp"

namespace velmor::shell {

class Recurso {
 public:
  virtual ~Recurso() = default;
  std::uint32_t id = 0;
  std::string ventana;
};

// More than this many live resources per window is refused: a page that never closes what it
// makes cannot grow the process without bound.
inline constexpr std::size_t recursos_por_ventana = 4096;

class TablaDeRecursos {
 public:
  expected<std::uint32_t, std::string> agregar(std::shared_ptr<Recurso> recurso,
                                               std::string_view ventana);
  bool quitar(std::uint32_t id);
  void quitar_de_la_ventana(std::string_view ventana);

  // The resource `id` of type T made by window `ventana`; a page never reaches another
  // window's resources.
  template <class T>
  std::shared_ptr<T> buscar(std::uint32_t id, std::string_view ventana) const {
    const auto it = recursos_.find(id);
    if (it == recursos_.end() || it->second->ventana != ventana)
      return nullptr;
    return std::dynamic_pointer_cast<T>(it->second);
  }

 private:
  std::map<std::uint32_t, std::shared_ptr<Recurso>> recursos_;
  std::map<std::string, std::size_t, std::less<>> por_ventana_;
  std::uint32_t siguiente_ = 1;
};

// The resources facility: it holds the table and lets pages drop what they made.
class FacultadDeRecursos final : public Facultad {
 public:
  static constexpr std::string_view nombre_de_facultad = "resources";
  std::string_view nombre() const override { return nombre_de_facultad; }
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override;
  void al_cambiar_de_documento(std::string_view etiqueta) override {
    tabla_.quitar_de_la_ventana(etiqueta);
  }

  TablaDeRecursos& tabla() { return tabla_; }

 private:
  TablaDeRecursos tabla_;
};

// The table, found through the nucleo; the resources facility is registered before every
// facility that makes resources.
TablaDeRecursos& tabla_de_recursos(Nucleo& nucleo);

}  // namespace velmor::shell
