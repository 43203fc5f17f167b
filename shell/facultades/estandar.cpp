#include "shell/facultades/estandar.hpp"

#include <array>

namespace velmor::shell {
namespace {

using Fabrica = std::unique_ptr<Facultad> (*)();

// Resources come before images and menus, which keep what they make in its table.
constexpr auto orden_de_registro = std::to_array<Fabrica>({
    crear_facultad_de_rutas,
    crear_facultad_de_eventos,
    crear_facultad_de_ventanas,
    crear_facultad_de_vistas_web,
    crear_facultad_de_la_aplicacion,
    crear_facultad_de_recursos,
    crear_facultad_de_imagenes,
    crear_facultad_de_menus,
    crear_facultad_del_canal,
});

}  // namespace

std::vector<std::unique_ptr<Facultad>> facultades_estandar() {
  std::vector<std::unique_ptr<Facultad>> facultades;
  facultades.reserve(orden_de_registro.size());
  for (Fabrica crear : orden_de_registro)
    facultades.push_back(crear());
  return facultades;
}

}  // namespace velmor::shell
