// The program's start-up with a setup step that builds the window `main` a second time once
// the first one exists. The shell must refuse the second one, and start-up must end the way a
// window that cannot be created ends it.
#include <memory>

#include "desktop/por_defecto.hpp"
#include "programa/arranque.hpp"
#include "programa/contexto_compilado.hpp"
#include "shell/abridor.hpp"

int main() {
  velmor::shell::Constructor constructor = velmor::desktop::constructor_por_defecto();
  constructor.registrar(std::make_unique<velmor::shell::Abridor>());
  constructor.al_preparar(
      [](velmor::shell::Manejador aplicacion) -> velmor::expected<void, velmor::Error> {
        if (auto primera = velmor::crear_ventana(aplicacion); !primera)
          return primera;
        return velmor::crear_ventana(aplicacion);
      });
  auto contexto = velmor::producir_contexto();
  if (!contexto)
    return 2;
  auto aplicacion = constructor.construir(*contexto);
  if (!aplicacion)
    return 3;
  aplicacion->ejecutar();
}
