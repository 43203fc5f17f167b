// The resources pages create through the bridge (images, menus and their items), by number.
// A resource belongs to the window whose page created it and goes when that window's main
// frame shows a new document, so a page can never reach what an earlier page left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "config/catalogo.hpp"
#include "shell/facultad.hpp"
#include "shell/facultades/argumentos.hpp"

namespace velmor::shell {

// Bytes that count against a window's budget, from the moment a resource is added until the
// last holder lets go of it: an icon keeps its image's pixels after the image is closed, and
// they go on counting.
class Gasto {
 public:
  Gasto(std::shared_ptr<std::uint64_t> cuenta, std::uint64_t bytes)
      : cuenta_(std::move(cuenta)), bytes_(bytes) {
    *cuenta_ += bytes_;
  }
  Gasto(const Gasto&) = delete;
  Gasto& operator=(const Gasto&) = delete;
  ~Gasto() { *cuenta_ -= bytes_; }

 private:
  std::shared_ptr<std::uint64_t> cuenta_;
  std::uint64_t bytes_;
};

class Recurso {
 public:
  virtual ~Recurso() = default;
  // The memory it holds that counts against its window's budget.
  virtual std::uint64_t bytes() const { return 0; }
  std::uint32_t id = 0;
  std::string ventana;
  std::unique_ptr<Gasto> gasto;  // set when it is added
};

// More than this many live resources per window is refused: a page that never closes what it
// makes cannot grow the process without bound.
inline constexpr std::size_t recursos_por_ventana = 4096;
// Nor more than this many bytes of them (image pixels, mostly): a few thousand large images
// would otherwise take gigabytes.
inline constexpr std::uint64_t bytes_por_ventana = 256ull * 1024 * 1024;

// Whether `bytes` more fit in a window's budget that has `usados` in use: the check of
// TablaDeRecursos::caben, for work that cannot ask the table itself (on a worker thread).
expected<void, Error> cabe_en_el_presupuesto(std::uint64_t usados, std::uint64_t bytes);

class TablaDeRecursos {
 public:
  // Refused when the window already holds recursos_por_ventana resources, or when the new one
  // would take its bytes past bytes_por_ventana.
  expected<std::uint32_t, Error> agregar(std::shared_ptr<Recurso> recurso,
                                         std::string_view ventana);
  // The same question for `bytes` more, asked before they are spent.
  expected<void, Error> caben(std::string_view ventana, std::uint64_t bytes) const;
  // The bytes the window's resources hold now.
  std::uint64_t usados(std::string_view ventana) const;
  bool quitar(std::uint32_t id);
  void quitar_de_la_ventana(std::string_view ventana);

  // Every live resource, in number order.
  template <class F>
  void recorrer(F&& visitar) const {
    for (const auto& [id, recurso] : recursos_)
      visitar(recurso);
  }

  // `oyente` runs after resources have been dropped: closed by a page, or gone with the
  // document of their window.
  void al_quitar(std::function<void()> oyente) { oyentes_.push_back(std::move(oyente)); }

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
  // Shared with the resources' Gasto, which may outlive their place in the table.
  std::map<std::string, std::shared_ptr<std::uint64_t>, std::less<>> bytes_por_ventana_;
  std::uint32_t siguiente_ = 1;
  std::vector<std::function<void()>> oyentes_;

  void avisar() const {
    for (const auto& oyente : oyentes_)
      oyente();
  }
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
  ResultadoDeComando cerrar(const Argumentos& args, ContextoDeLlamada& llamada);

  static const TablaDeComandos<FacultadDeRecursos, config::comandos::Resources> tabla_de_comandos;

  TablaDeRecursos tabla_;
};

// The table, found through the nucleo; the resources facility is registered before every
// facility that makes resources.
TablaDeRecursos& tabla_de_recursos(Nucleo& nucleo);

}  // namespace velmor::shell
