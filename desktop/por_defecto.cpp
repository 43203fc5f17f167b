#include "desktop/por_defecto.hpp"

#include "desktop/activacion.hpp"
#include "desktop/arrastrar.hpp"
#include "desktop/avisos.hpp"
#include "desktop/iconos.hpp"
#include "desktop/menu.hpp"
#include "desktop/ortografia.hpp"
#include "desktop/tropiezos.hpp"
#include "desktop/vista_web.hpp"
#include "shell/extensiones.hpp"

namespace velmor::desktop {

shell::Constructor constructor_por_defecto() {
  shell::Constructor constructor;
  shell::Extensiones& extensiones = constructor.extensiones();
  extensiones.instalar_menu = instalar_menu;
  extensiones.al_construir.push_back(impedir_descargas);
  extensiones.al_construir.push_back(iconos_del_arbol_de_construccion);
  extensiones.al_construir.push_back(activar_la_ortografia);
  extensiones.al_crear_vista_web.push_back(configurar_vista_web);
  extensiones.al_crear_vista_web.push_back(atajos_de_edicion);
  extensiones.al_crear_vista_web.push_back(devolver_el_teclado);
  extensiones.al_crear_vista_web.push_back(primer_clic_solo_activa);
  extensiones.al_crear_vista_web.push_back(al_arrastrar);
  extensiones.al_crear_vista_web.push_back(vigilar_tropiezos);
  extensiones.al_crear_vista_web.push_back(mostrar_avisos);
  return constructor;
}

}  // namespace velmor::desktop
