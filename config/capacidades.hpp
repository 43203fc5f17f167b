// What the window's pages may call through the desktop bridge: the granted set resolved from
// the permission catalogue of config/catalogo.hpp into a table of grants, and the bridge's
// decision on each call. The table is built when the context is produced and none of it changes
// afterwards, so any thread may read it without locking.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/resultado.hpp"
#include "config/catalogo.hpp"
#include "config/patron_glob.hpp"

namespace velmor::config {

// ---------------------------------------------------------------------------------------------
// Grants and the access check.

// What is granted: the core's default set, to the window `main`, for local pages only.
inline constexpr std::string_view conjunto_concedido = "core:default";
inline constexpr auto ventanas_concedidas = std::to_array<std::string_view>({"main"});

enum class TipoDeOrigen : std::uint8_t { local, remoto };

// The origin of a calling page. It refers to text the caller owns and keeps alive for the
// duration of the check, so that classifying a call allocates nothing.
struct Origen {
  TipoDeOrigen tipo = TipoDeOrigen::remoto;
  std::string_view direccion;  // the page's URL; it describes a remote origin
};

// A page is local exactly when its origin is the private origin. `origen_serializado` is the
// serialisation of the origin of the page's current URL; `direccion` is that URL, and when it
// is left empty the origin's own text describes a remote page.
Origen clasificar_origen(std::string_view origen_serializado, std::string_view direccion = {});

struct Concesion {
  std::vector<PatronGlob> ventanas;
  std::vector<PatronGlob> vistas_web;
  TipoDeOrigen origen = TipoDeOrigen::local;
  // The page URLs a remote grant admits; always present for a remote grant, never for a
  // local one.
  std::optional<PatronGlob> direcciones;
  std::optional<std::uint64_t> ambito;

  bool coincide(std::string_view ventana, std::string_view vista_web, const Origen& llamada) const;
};

// Keyed by the full command name; the transparent comparator lets a string_view look a name up
// without building a string.
using TablaDeConcesiones = std::map<std::string, std::vector<Concesion>, std::less<>>;

// The grants that matched a call. A handful are kept inline, so a check allocates only when
// more grants than that match one call; every list of this build holds a single grant.
class ConcesionesQueCoinciden {
 public:
  bool empty() const { return cuenta_ == 0; }
  std::size_t size() const { return cuenta_; }
  const Concesion* const* begin() const { return datos(); }
  const Concesion* const* end() const { return datos() + cuenta_; }
  const Concesion* operator[](std::size_t i) const { return datos()[i]; }

  void agregar(const Concesion* concesion);

 private:
  static constexpr std::size_t en_linea = 4;
  const Concesion* const* datos() const {
    return cuenta_ <= en_linea ? en_linea_.data() : desbordadas_.data();
  }

  std::array<const Concesion*, en_linea> en_linea_{};
  std::vector<const Concesion*> desbordadas_;
  std::size_t cuenta_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The capability set and the bridge's decision.

enum class MotivoDeRechazo : std::uint8_t {
  no_permitido,            // "Command {} not allowed by ACL", the command name
  facultad_no_encontrada,  // "plugin {} not found", the facility name
  comando_no_encontrado,   // "Command {} not found", the command name
};

// No command or facility name is longer than this; a longer one is refused like any name the
// table does not hold, and shown cut short in the message.
inline constexpr std::size_t largo_maximo_de_nombre = 256;
inline constexpr std::size_t largo_mostrado_de_un_nombre_largo = 64;

struct Rechazo {
  MotivoDeRechazo motivo;
  std::string_view sujeto;  // part of the name the call was decided for

  // The reason with which the page's call is rejected. A subject longer than
  // largo_maximo_de_nombre appears as its first largo_mostrado_de_un_nombre_largo bytes (never
  // half a character) and "…".
  std::string mensaje() const;
};

// The call goes on to the facility `facultad`, which answers `comando`.
struct PasarALaFacultad {
  std::string_view facultad;
  std::string_view comando;
};

using DecisionDeLlamada = std::variant<PasarALaFacultad, Rechazo>;

// A non-owning reference to the bridge's question "is a facility of this name registered?".
// The callable it refers to must outlive the call it is passed to.
class ConsultaDeFacultad {
 public:
  // A plain function.
  ConsultaDeFacultad(bool (*funcion)(std::string_view))  // NOLINT: converts like a parameter
      : funcion_(funcion) {}

  // Any other callable object; it is referred to, not copied.
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, ConsultaDeFacultad> &&
           !std::is_function_v<std::remove_reference_t<F>> &&
           std::is_invocable_r_v<bool, F&, std::string_view>)
      ConsultaDeFacultad(F&& consulta)  // NOLINT: converts like a parameter
      : objeto_(const_cast<void*>(static_cast<const void*>(std::addressof(consulta)))),
        llamar_([](void* objeto, std::string_view nombre) -> bool {
          return std::invoke(*static_cast<std::remove_reference_t<F>*>(objeto), nombre);
        }) {}

  bool operator()(std::string_view nombre) const {
    return funcion_ != nullptr ? funcion_(nombre) : llamar_(objeto_, nombre);
  }

 private:
  bool (*funcion_)(std::string_view) = nullptr;
  void* objeto_ = nullptr;
  bool (*llamar_)(void*, std::string_view) = nullptr;
};

struct Capacidades {
  TablaDeConcesiones comandos_permitidos;
  TablaDeConcesiones comandos_denegados;
  std::map<std::uint64_t, Ambito> ambitos_de_comandos;
  std::map<std::string, Ambito, std::less<>> ambitos_globales;
  CatalogoDePermisos catalogo_de_permisos;

  // The grants that let this call through; empty means the call is not allowed. One look-up
  // in each table and no allocation.
  ConcesionesQueCoinciden comprobar_acceso(std::string_view comando, std::string_view ventana,
                                           std::string_view vista_web, const Origen& origen) const;

  // What the bridge does with a page's call of `nombre`. The answer refers into `nombre`.
  DecisionDeLlamada decidir_llamada(std::string_view nombre, std::string_view ventana,
                                    std::string_view vista_web, const Origen& origen,
                                    ConsultaDeFacultad es_facultad_registrada) const;
};

// Builds the catalogue and resolves the granted set into the table, parsing the window
// patterns of every grant.
expected<Capacidades, Error> producir_capacidades();

}  // namespace velmor::config
