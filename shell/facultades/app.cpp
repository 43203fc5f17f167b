// The application facility: what the application says about itself.
//
//   version                    → the product version, "1.0.0"
//   name                       → the product name, "Velmor"
//   shell_version              → the window shell's own version (this project's version)
//   identifier                 → the reverse-domain identifier
//   bundle_type                → "deb" when the running program is the one the Debian package
//                                installed, null when it runs from anywhere else (a build tree)
//   register_listener, remove_listener
//                              → rejected: the application sends no events of its own here
//   supports_multiple_windows  → false: the program refuses every new window
#include <gio/gio.h>

#include <string>

#include "shell/facultades/argumentos.hpp"
#include "shell/facultades/estandar.hpp"
#include "shell/nucleo.hpp"

#ifndef VELMOR_VERSION_DEL_SHELL
#error "VELMOR_VERSION_DEL_SHELL must be defined by the build"
#endif

namespace velmor::shell {
namespace {

inline constexpr std::string_view version_del_shell = VELMOR_VERSION_DEL_SHELL;

// dpkg lists every file a package installed, one absolute path a line.
bool instalado_por_el_paquete(const std::string& paquete) {
  g_autofree char* ejecutable = g_file_read_link("/proc/self/exe", nullptr);
  if (ejecutable == nullptr)
    return false;
  const std::string lista = "/var/lib/dpkg/info/" + paquete + ".list";
  g_autofree char* contenido = nullptr;
  gsize largo = 0;
  if (!g_file_get_contents(lista.c_str(), &contenido, &largo, nullptr))
    return false;
  const std::string_view texto(contenido, largo);
  const std::string_view buscado(ejecutable);
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fin = texto.find('\n', inicio);
    if (fin == std::string_view::npos)
      fin = texto.size();
    if (texto.substr(inicio, fin - inicio) == buscado)
      return true;
    inicio = fin + 1;
  }
  return false;
}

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
    if (!paquete_)
      paquete_ = instalado_por_el_paquete(contexto_->identidad.nombre_del_paquete);
    return *paquete_ ? Json::texto("deb") : Json::nulo();
  }
  ResultadoDeComando oyentes(const Argumentos&, ContextoDeLlamada& llamada) {
    return sin_sentido_aqui(llamada, "the application sends no events of its own on this desktop");
  }
  ResultadoDeComando varias_ventanas(const Argumentos&, ContextoDeLlamada&) {
    return Json::booleano(false);
  }

  static const Comando<FacultadDeLaAplicacion> tabla_de_comandos[8];
  static constexpr std::span<const Comando<FacultadDeLaAplicacion>> tabla = tabla_de_comandos;

  std::shared_ptr<const ContextoDeAplicacion> contexto_;
  std::optional<bool> paquete_;  // the program does not move while it runs
};

const Comando<FacultadDeLaAplicacion> FacultadDeLaAplicacion::tabla_de_comandos[8] = {
    {"version", &FacultadDeLaAplicacion::version},
    {"name", &FacultadDeLaAplicacion::nombre_del_producto},
    {"shell_version", &FacultadDeLaAplicacion::version_del_shell_},
    {"identifier", &FacultadDeLaAplicacion::identificador},
    {"bundle_type", &FacultadDeLaAplicacion::tipo_de_paquete},
    {"register_listener", &FacultadDeLaAplicacion::oyentes},
    {"remove_listener", &FacultadDeLaAplicacion::oyentes},
    {"supports_multiple_windows", &FacultadDeLaAplicacion::varias_ventanas},
};

}  // namespace

std::unique_ptr<Facultad> crear_facultad_de_la_aplicacion() {
  return std::make_unique<FacultadDeLaAplicacion>();
}

}  // namespace velmor::shell
