/*
 * Turns a chosen standard menu item into an action on the application, a window or its web view. A
 * caller can get the target record from ventana_activa and pass it to hacer, which first handles
 * the items that work without a window. What remains needs a live record: editing items become
 * WebKit commands, the others act on the GTK window or queue a close request.
 */
#include "shell/ordenes_estandar.hpp"

#include "shell/acerca_de.hpp"
#include "shell/nucleo.hpp"

namespace velmor::shell {
namespace {

// Null means the item is not an editing one; hacer relies on that to go on to its window items.
const char* orden_de_edicion(ElementoEstandar elemento) {
  switch (elemento) {
    case ElementoEstandar::deshacer:
      return WEBKIT_EDITING_COMMAND_UNDO;
    case ElementoEstandar::rehacer:
      return WEBKIT_EDITING_COMMAND_REDO;
    case ElementoEstandar::cortar:
      return WEBKIT_EDITING_COMMAND_CUT;
    case ElementoEstandar::copiar:
      return WEBKIT_EDITING_COMMAND_COPY;
    case ElementoEstandar::pegar:
      return WEBKIT_EDITING_COMMAND_PASTE;
    case ElementoEstandar::seleccionar_todo:
      return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default:
      return nullptr;
  }
}

// A state the window goes in and out of at each choice: whether it is in it, and the way in
// and out.
struct Alternancia {
  gboolean (*esta)(GtkWindow*);
  void (*entrar)(GtkWindow*);
  void (*salir)(GtkWindow*);
};

constexpr Alternancia maximizada{gtk_window_is_maximized, gtk_window_maximize,
                                 gtk_window_unmaximize};
constexpr Alternancia a_pantalla_completa{gtk_window_is_fullscreen, gtk_window_fullscreen,
                                          gtk_window_unfullscreen};

// The state is asked of GTK at each call, not remembered here, so a window the user maximized by
// other means is restored by the next choice.
void alternar(GtkWindow* ventana, const Alternancia& alternancia) {
  (alternancia.esta(ventana) ? alternancia.salir : alternancia.entrar)(ventana);
}

}  // namespace

RegistroDeVentana* ventana_activa(Nucleo& nucleo) {
  GtkWindow* activa = gtk_application_get_active_window(nucleo.aplicacion());
  for (const auto& [etiqueta, registro] : nucleo.ventanas()) {
    // A released record can stay in the map until al_cerrarse_ventana erases it, so it must be
    // passed over here.
    if (!registro->liberada && registro->ventana == activa)
      return registro.get();
  }
  return nullptr;
}

void hacer(ElementoEstandar elemento, Nucleo& nucleo, RegistroDeVentana* registro) {
  // A released window has been handed to gtk_window_destroy; dropping the record keeps its widgets
  // untouched while Quit and About still work.
  if (registro != nullptr && registro->liberada)
    registro = nullptr;
  switch (elemento) {
    case ElementoEstandar::acerca_de:
      mostrar_acerca_de(nucleo, registro != nullptr ? registro->ventana : nullptr);
      return;
    case ElementoEstandar::ocultar:
      for (const auto& [etiqueta, otro] : nucleo.ventanas()) {
        if (!otro->liberada)
          gtk_window_minimize(otro->ventana);
      }
      return;
    case ElementoEstandar::salir:
      // Unlike cerrar_ventana, this asks no close listener, so none can prevent it.
      nucleo.salir_ahora();
      return;
    case ElementoEstandar::ocultar_otras:
    case ElementoEstandar::servicios:
    case ElementoEstandar::separador:
      return;
    default:
      break;
  }
  if (registro == nullptr)
    return;
  if (const char* edicion = orden_de_edicion(elemento)) {
    webkit_web_view_execute_editing_command(registro->vista, edicion);
    return;
  }
  GtkWindow* ventana = registro->ventana;
  switch (elemento) {
    case ElementoEstandar::cerrar_ventana:
      // Queued, so the record is not destroyed during this call.
      nucleo.pedir_cierre(registro->etiqueta);
      break;
    case ElementoEstandar::minimizar:
      gtk_window_minimize(ventana);
      break;
    case ElementoEstandar::zoom:
      alternar(ventana, maximizada);
      break;
    case ElementoEstandar::pantalla_completa:
      alternar(ventana, a_pantalla_completa);
      break;
    default:
      break;
  }
}

}  // namespace velmor::shell
