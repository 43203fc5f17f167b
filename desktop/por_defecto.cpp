/*
 * Builds the shell's builder with its extension points already filled in with the desktop's
 * functions. One list takes the program's nucleus and the other is for each web view; the steps
 * are only registered here, and nothing of the desktop runs until the shell calls them. The
 * spelling step is the exception in timing: it is wrapped so that its turn in the list merely
 * queues it on the main loop.
 */
#include "desktop/por_defecto.hpp"

#include <functional>
#include <memory>

#include "desktop/a_la_vista.hpp"
#include "desktop/accesible.hpp"
#include "desktop/activacion.hpp"
#include "desktop/arrastrar.hpp"
#include "desktop/avisos.hpp"
#include "desktop/dibujo.hpp"
#include "desktop/fondo.hpp"
#include "desktop/iconos.hpp"
#include "desktop/insignia.hpp"
#include "desktop/menu_por_defecto.hpp"
#include "desktop/notificaciones.hpp"
#include "desktop/ortografia.hpp"
#include "desktop/permisos.hpp"
#include "desktop/recargar_y_volver.hpp"
#include "desktop/relevo.hpp"
#include "desktop/sin_trampas.hpp"
#include "desktop/sitio_en_disco.hpp"
#include "desktop/tropiezos.hpp"
#include "desktop/vista_web.hpp"
#include "shell/extensiones.hpp"
#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

// Loading the spelling dictionaries takes longer than everything else the window waits for
// before it is mapped, and nothing needs them before the user types. The step runs once the
// loop is idle: after the window has been presented and its first frame drawn.
std::function<void(shell::Nucleo&)> despues_de_mostrar_la_ventana(void (*paso)(shell::Nucleo&)) {
  return [paso](shell::Nucleo& nucleo) {
    struct Pendiente {
      // Weak, so that a queued step neither keeps the nucleus alive nor touches it after it has
      // gone. The nucleus must already be owned by a shared_ptr when the wrapper runs: otherwise
      // weak_from_this() gives an empty pointer and the step is silently skipped.
      std::weak_ptr<shell::Nucleo> nucleo;
      void (*paso)(shell::Nucleo&);
    };
    // GLib calls the last function once the source is removed, whether the step ran or the source
    // was dropped before its turn, so the allocation is freed exactly once and the callback must
    // not free it.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer datos) -> gboolean {
          auto* pendiente = static_cast<Pendiente*>(datos);
          // The locked pointer holds the nucleus until the step returns, even if the step releases
          // its other owners.
          if (auto vivo = pendiente->nucleo.lock())
            pendiente->paso(*vivo);
          return G_SOURCE_REMOVE;
        },
        new Pendiente{nucleo.weak_from_this(), paso},
        [](gpointer datos) { delete static_cast<Pendiente*>(datos); });
  };
}

}  // namespace

shell::Constructor constructor_por_defecto() {
  shell::Constructor constructor;
  shell::Extensiones& extensiones = constructor.extensiones();
  extensiones.instalar_menu = instalar_menu;
  extensiones.al_construir.push_back(elegir_dibujo);
  extensiones.al_construir.push_back(impedir_descargas);
  extensiones.al_construir.push_back(iconos_del_arbol_de_construccion);
  extensiones.al_construir.push_back(preparar_notificaciones);
  extensiones.al_construir.push_back(preparar_insignia);
  // The wrapper is made now but queues the step only when the shell runs this list, so its place
  // among the others does not decide when the dictionaries load.
  extensiones.al_construir.push_back(despues_de_mostrar_la_ventana(activar_la_ortografia));
  // First, so that it sees the main frame's answers before the web view's settings decide them.
  extensiones.al_crear_vista_web.push_back(vigilar_tropiezos);
  extensiones.al_crear_vista_web.push_back(configurar_vista_web);
  extensiones.al_crear_vista_web.push_back(atender_permisos);
  extensiones.al_crear_vista_web.push_back(mostrar_notificaciones);
  extensiones.al_crear_vista_web.push_back(instalar_insignia);
  extensiones.al_crear_vista_web.push_back(configurar_dibujo);
  extensiones.al_crear_vista_web.push_back(fondo_de_la_pagina_de_inicio);
  extensiones.al_crear_vista_web.push_back(pausar_si_no_se_ve);
  extensiones.al_crear_vista_web.push_back(atajos_de_edicion);
  extensiones.al_crear_vista_web.push_back(recargar_y_volver);
  extensiones.al_crear_vista_web.push_back(devolver_el_teclado);
  extensiones.al_crear_vista_web.push_back(sin_trampas_de_teclado);
  extensiones.al_crear_vista_web.push_back(nombrar_para_lectores);
  extensiones.al_crear_vista_web.push_back(primer_clic_solo_activa);
  extensiones.al_crear_vista_web.push_back(al_arrastrar);
  extensiones.al_crear_vista_web.push_back(mostrar_avisos);
  extensiones.al_crear_vista_web.push_back(vigilar_el_sitio);
  // It notes the time at which it runs and later measures the launch page's start from there, so
  // it has to run before the view loads that page; slow steps placed after it would count as part
  // of that start.
  extensiones.al_crear_vista_web.push_back(preparar_el_relevo);
  extensiones.mostrar_avisos = mostrar_avisos;
  return constructor;
}

}  // namespace velmor::desktop
