// Reading a call's arguments, and the table shape that every facility dispatches by. A page's
// arguments are untrusted: every read checks the member's type and range and fails with a
// message that names the member and the command.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "config/catalogo.hpp"
#include "shell/facultad.hpp"
#include "shell/json.hpp"

namespace velmor::shell {

// It refers to the arguments and the command name, which must outlive it.
class Argumentos {
 public:
  Argumentos(const Json& json, std::string_view comando) : json_(json), comando_(comando) {}
  Argumentos(Json&&, std::string_view) = delete;

  expected<std::string, Error> texto(std::string_view nombre) const;
  expected<std::optional<std::string>, Error> texto_opcional(std::string_view nombre) const;
  expected<bool, Error> booleano(std::string_view nombre) const;
  expected<std::optional<bool>, Error> booleano_opcional(std::string_view nombre) const;
  expected<double, Error> numero(std::string_view nombre) const;
  expected<std::int64_t, Error> entero(
      std::string_view nombre, std::int64_t minimo = std::numeric_limits<std::int64_t>::min(),
      std::int64_t maximo = std::numeric_limits<std::int64_t>::max()) const;
  expected<std::optional<std::int64_t>, Error> entero_opcional(
      std::string_view nombre, std::int64_t minimo = std::numeric_limits<std::int64_t>::min(),
      std::int64_t maximo = std::numeric_limits<std::int64_t>::max()) const;
  // The arguments themselves, for work that reads them later (a TrabajoAparte keeps a copy).
  const Json& todos() const { return json_; }
  // A member of any type; nothing when absent.
  std::optional<Json> miembro(std::string_view nombre) const { return json_.miembro(nombre); }
  // A list whose every element is a string.
  expected<std::vector<std::string>, Error> lista_de_textos(std::string_view nombre) const;
  // A list of integers in [minimo, maximo].
  expected<std::vector<std::int64_t>, Error> lista_de_enteros(std::string_view nombre,
                                                              std::int64_t minimo,
                                                              std::int64_t maximo) const;

  // "invalid argument `nombre` of <command>: <que>".
  std::string error(std::string_view nombre, std::string_view que) const;

 private:
  const Json& json_;
  std::string_view comando_;
};

// A facility's commands as data: an entry of the facility's list in config/catalogo.hpp →
// member function.
template <class F>
using ManejadorDeComando = ResultadoDeComando (F::*)(const Argumentos&, ContextoDeLlamada&);

template <class F, class Comandos>
struct Comando {
  Comandos comando;
  ManejadorDeComando<F> ejecutar;
};

// Called only while a table is checked, so a table that breaks the rule does not compile.
void la_tabla_no_sigue_el_orden_de_la_lista();

// A facility's table: one handler for every command of the facility's default set, in the
// order of its list. An entry missing, one too many, out of order, repeated or naming a command
// the list does not hold is a compile-time error.
template <class F, class Comandos>
class TablaDeComandos {
 public:
  static constexpr std::size_t cuantos = config::comandos::Lista<Comandos>::por_defecto;

  template <std::size_t N>
  consteval TablaDeComandos(const Comando<F, Comandos> (&entradas)[N]) {
    static_assert(N == cuantos, "one entry for every command of the default set, and no more");
    // Handlers are not compared with null here: g++ 12 cannot evaluate that for a member
    // template under -fsanitize=null (the sanitized build), and a null handler would only send
    // its command to the facility's refusal.
    for (std::size_t i = 0; i < N; ++i) {
      if (static_cast<std::size_t>(entradas[i].comando) != i)
        la_tabla_no_sigue_el_orden_de_la_lista();
      manejadores_[i] = entradas[i].ejecutar;
    }
  }

  // The handler of the command named `comando`; none for a name outside the default set.
  ManejadorDeComando<F> buscar(std::string_view comando) const {
    for (std::size_t i = 0; i < cuantos; ++i) {
      if (config::comandos::Lista<Comandos>::nombres[i] == comando)
        return manejadores_[i];
    }
    return nullptr;
  }

 private:
  std::array<ManejadorDeComando<F>, cuantos> manejadores_{};
};

template <class F, class Comandos>
ResultadoDeComando despachar(F& facultad, const TablaDeComandos<F, Comandos>& tabla,
                             std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) {
  if (const auto ejecutar = tabla.buscar(comando)) {
    return (facultad.*ejecutar)(Argumentos(argumentos, llamada.comando), llamada);
  }
  return facultad.Facultad::invocar(comando, argumentos, llamada);
}

struct RegistroDeVentana;

// The window a call is about: the one its optional "label" argument names, or the caller's own.
// `que` names the thing for the error ("window", "web view").
expected<RegistroDeVentana*, Error> ventana_de_la_llamada(const Argumentos& args,
                                                          ContextoDeLlamada& llamada,
                                                          std::string_view que);

// The rejection of a command that is granted but means nothing on this desktop.
ResultadoDeComando sin_sentido_aqui(const ContextoDeLlamada& llamada, std::string_view motivo);

}  // namespace velmor::shell
