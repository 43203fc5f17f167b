// The application facility: what the application says about itself.
//
//   version                    → the product version, "1.0.0"
//   name                       → the product name, "Velmor"
//   shell_version              → the window shell's own version (this project's version)
//   identifier                 → the reverse-domain identifier
//   bundle_type                → "deb" for the program the Debian package installs, null for
//                                any other build (a build tree); the build decides it
//   register_listener, remove_listener
//                              → rejected: the application sends no events of its own here
//   supports_multiple_windows  → false: the program refuses every new window
#include <string>

#include "config/ajustes.hpp"
#include "shell/facultades/argumentos.hpp"
#include "shell/facultades/estandar.hpp"
#include "shell/nucleo.hpp"

#if !defined(VELMOR_FORMATO_DE_INSTALACION)
#error "VELMOR_FORMATO_DE_INSTALACION must be defined by the build"
#endif

namespace velmor::shell {
namespace {

// The shell is part of this project and carries its version (config/ajustes.hpp).
inline constexpr std::string_view version_del_shell = VELMOR_VERSION;
// Set by the build that makes the package: the program never looks at the package manager's
// files to find out how it was installed.
// NOLINTNEXTLINE(readability-redundant-string-init): empty for a build tree
inline constexpr std::string_view formato_de_instalacion = VELMOR_FORMATO_DE_INSTALACION;

class FacultadDeLaAplicacion final : public Facultad {
 public:
  std::string_view nombre() const override { return "app"; }
  expected<void, Error> iniciar(Nucleo& nucleo) override {
    contexto_ = nucleo.contexto_compartido();
    return {};
  }
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override {
    return despachar<FacultadDeLaAplicacion>(*this, tabla, comando, argumentos, llamada);
  }

 private:
  ResultadoDeComando version(const Argumentos&, ContextoDeLlamada&) {
    return Json::texto(contexto_->identidad.version.texto);
  }
  ResultadoDeComando nombre_del_producto(const Argumentos&, ContextoDeLlamada&) {
    return Json::texto(contexto_->identidad.nombre);
  }
  ResultadoDeComando version_del_shell_(const Argumentos&, ContextoDeLlamada&) {
    return Json::texto(version_del_shell);
  }
  ResultadoDeComando identificador(const Argumentos&, ContextoDeLlamada&) {
    return Json::texto(contexto_->ajustes.identificador);
  }
  ResultadoDeComando tipo_de_paquete(const Argumentos&, ContextoDeLlamada&) {
    if (formato_de_instalacion.empty())
      return Json::nulo();
    return Json::texto(formato_de_instalacion);
  }
  ResultadoDeComando oyentes(const Argumentos&, ContextoDeLlamada& llamada) {
    return sin_sentido_aqui(llamada, "the application sends no events of its own on this desktop");
  }
  ResultadoDeComando varias_ventanas(const Argumentos&, ContextoDeLlamada&) {
    return Json::booleano(false);
  }

  static const TablaDeComandos<FacultadDeLaAplicacion, config::comandos::App> tabla;

  std::shared_ptr<const ContextoDeAplicacion> contexto_;
};

using C = config::comandos::App;
const TablaDeComandos<FacultadDeLaAplicacion, C> FacultadDeLaAplicacion::tabla = {{
    {C::version, &FacultadDeLaAplicacion::version},
    {C::name, &FacultadDeLaAplicacion::nombre_del_producto},
    {C::shell_version, &FacultadDeLaAplicacion::version_del_shell_},
    {C::identifier, &FacultadDeLaAplicacion::identificador},
    {C::bundle_type, &FacultadDeLaAplicacion::tipo_de_paquete},
    {C::register_listener, &FacultadDeLaAplicacion::oyentes},
    {C::remove_listener, &FacultadDeLaAplicacion::oyentes},
    {C::supports_multiple_windows, &FacultadDeLaAplicacion::varias_ventanas},
}};

}  // namespace

std::unique_ptr<Facultad> crear_facultad_de_la_aplicacion() {
  return std::make_unique<FacultadDeLaAplicacion>();
}

}  // namespace velmor::shell
