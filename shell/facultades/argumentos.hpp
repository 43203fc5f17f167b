// Reading a call's arguments, and the table shape that every facility dispatches by. A page's
// arguments are untrusted: every read checks the member's type and range and fails with a
// message that names the member and the command.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// A facility's commands as data: name → member function.
template <class F>
struct Comando {
  std::string_view nombre;
  ResultadoDeComando (F::*ejecutar)(const Argumentos&, ContextoDeLlamada&);
};

template <class F>
ResultadoDeComando despachar(F& facultad, std::span<const Comando<F>> tabla,
                             std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) {
  for (const Comando<F>& entrada : tabla) {
    if (entrada.nombre == comando) {
      return (facultad.*entrada.ejecutar)(Argumentos(argumentos, llamada.comando), llamada);
    }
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
