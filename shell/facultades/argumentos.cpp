/*
 * Reads members of a call's JSON arguments one at a time and turns an absent, mistyped or
 * out-of-range one into an error value that the caller passes on. The readers share one shape:
 * fetch the member, settle absence first, then check what it holds and convert it last. The
 * optional readers take a JSON null for absence, while the required ones reject it as a wrong
 * type. ventana_de_la_llamada builds on this to choose the window a command acts on.
 */
#include "shell/facultades/argumentos.hpp"

#include <utility>

#include "shell/nucleo.hpp"

namespace velmor::shell {

// The readers build their failures here, and so do handlers with checks of their own, such as
// those for event names and image sizes, so a change of wording reaches them too.
std::string Argumentos::error(std::string_view nombre, std::string_view que) const {
  std::string mensaje = "invalid argument `";
  mensaje += nombre;
  mensaje += "` of ";
  mensaje += comando_;
  mensaje += ": ";
  mensaje += que;
  return mensaje;
}

expected<std::string, Error> Argumentos::texto(std::string_view nombre) const {
  auto valor = json_.miembro(nombre);
  if (!valor)
    return unexpected(error(nombre, "a string is required"));
  if (!valor->es_texto())
    return unexpected(error(nombre, "a string was expected"));
  return valor->como_texto();
}

expected<std::optional<std::string>, Error> Argumentos::texto_opcional(
    std::string_view nombre) const {
  auto valor = json_.miembro(nombre);
  // Absence is tested first because es_nulo needs a value to look at. Both cases succeed with an
  // empty optional, so a caller cannot tell an explicit null from a missing member.
  if (!valor || valor->es_nulo())
    return std::optional<std::string>();
  if (!valor->es_texto())
    return unexpected(error(nombre, "a string was expected"));
  return std::optional<std::string>(valor->como_texto());
}

expected<bool, Error> Argumentos::booleano(std::string_view nombre) const {
  auto valor = json_.miembro(nombre);
  if (!valor)
    return unexpected(error(nombre, "a boolean is required"));
  if (!valor->es_booleano())
    return unexpected(error(nombre, "a boolean was expected"));
  return valor->como_booleano();
}

expected<std::optional<bool>, Error> Argumentos::booleano_opcional(std::string_view nombre) const {
  auto valor = json_.miembro(nombre);
  if (!valor || valor->es_nulo())
    return std::optional<bool>();
  if (!valor->es_booleano())
    return unexpected(error(nombre, "a boolean was expected"));
  return std::optional<bool>(valor->como_booleano());
}

expected<double, Error> Argumentos::numero(std::string_view nombre) const {
  auto valor = json_.miembro(nombre);
  if (!valor)
    return unexpected(error(nombre, "a number is required"));
  // No range is applied, unlike in entero; a caller that needs bounds must check the result.
  if (!valor->es_numero())
    return unexpected(error(nombre, "a number was expected"));
  return valor->como_numero();
}

namespace {

// Kept apart from fuera_de_rango because list errors need the bare phrase: for 0 and 255, a list
// says "every element must be an integer from 0 to 255".
std::string rango(std::int64_t minimo, std::int64_t maximo) {
  return "an integer from " + std::to_string(minimo) + " to " + std::to_string(maximo);
}

std::string fuera_de_rango(std::int64_t minimo, std::int64_t maximo) {
  return rango(minimo, maximo) + " was expected";
}

}  // namespace

expected<std::int64_t, Error> Argumentos::entero(std::string_view nombre, std::int64_t minimo,
                                                 std::int64_t maximo) const {
  auto valor = json_.miembro(nombre);
  if (!valor)
    return unexpected(error(nombre, "an integer is required"));
  const auto entero = valor->como_entero();
  // An empty entero means the member gives no integer, so this one test covers type and range, and
  // its first operand guards the dereferences. Both bounds are accepted: with 1 and 65536, 65536
  // passes while 0 and 65537 fail.
  if (!entero || *entero < minimo || *entero > maximo) {
    return unexpected(error(nombre, fuera_de_rango(minimo, maximo)));
  }
  return *entero;
}

expected<std::optional<std::int64_t>, Error> Argumentos::entero_opcional(
    std::string_view nombre, std::int64_t minimo, std::int64_t maximo) const {
  auto valor = json_.miembro(nombre);
  if (!valor || valor->es_nulo())
    return std::optional<std::int64_t>();
  const auto entero = valor->como_entero();
  if (!entero || *entero < minimo || *entero > maximo) {
    return unexpected(error(nombre, fuera_de_rango(minimo, maximo)));
  }
  return std::optional<std::int64_t>(*entero);
}

expected<std::vector<std::string>, Error> Argumentos::lista_de_textos(
    std::string_view nombre) const {
  auto valor = json_.miembro(nombre);
  // Absence, null and a wrong type share one message. An empty list passes and gives an empty
  // vector.
  if (!valor || !valor->es_lista())
    return unexpected(error(nombre, "a list of strings was expected"));
  std::vector<std::string> textos;
  for (const Json& elemento : valor->elementos()) {
    // The first element of another type ends the read, so no partial list reaches the caller.
    if (!elemento.es_texto())
      return unexpected(error(nombre, "every element must be a string"));
    textos.push_back(elemento.como_texto());
  }
  return textos;
}

expected<std::vector<std::int64_t>, Error> Argumentos::lista_de_enteros(std::string_view nombre,
                                                                        std::int64_t minimo,
                                                                        std::int64_t maximo) const {
  auto valor = json_.miembro(nombre);
  if (!valor || !valor->es_lista()) {
    return unexpected(error(nombre, "a list of integers was expected"));
  }
  std::vector<std::int64_t> enteros;
  // Pixel lists hold one element per byte, so room is made once instead of by repeated growth.
  enteros.reserve(valor->tamano_de_lista());
  for (const Json& elemento : valor->elementos()) {
    const auto entero = elemento.como_entero();
    if (!entero || *entero < minimo || *entero > maximo) {
      return unexpected(error(nombre, "every element must be " + rango(minimo, maximo)));
    }
    enteros.push_back(*entero);
  }
  return enteros;
}

ResultadoDeComando sin_sentido_aqui(const ContextoDeLlamada& llamada, std::string_view motivo) {
  std::string mensaje(llamada.comando);
  mensaje += " is not available on this desktop: ";
  mensaje += motivo;
  return unexpected(std::move(mensaje));
}

expected<RegistroDeVentana*, Error> ventana_de_la_llamada(const Argumentos& args,
                                                          ContextoDeLlamada& llamada,
                                                          std::string_view que) {
  VELMOR_TOMAR(etiqueta, args.texto_opcional("label"));
  // Without a label the call means its own window, so a successful result is never null. The
  // pointer is borrowed and must not be deleted.
  if (!etiqueta)
    return &llamada.ventana;
  RegistroDeVentana* registro = llamada.nucleo.ventana(*etiqueta);
  // A record marked liberada may still be found, and is answered as if it did not exist. The null
  // test must come first.
  if (registro == nullptr || registro->liberada) {
    return unexpected("there is no " + std::string(que) + " labelled `" + *etiqueta + "`");
  }
  return registro;
}

}  // namespace velmor::shell
