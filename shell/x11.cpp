/*
 * Answers questions about windows, the pointer and monitors by asking the X server through GDK's
 * own connection, and sets one thing there, a window's background. The questions about a window
 * first test its display and then fetch its surface, which is missing until the window is
 * realized; each function picks its own answer for that case. Window properties pass through one
 * reader that turns a failed or mistyped read into an empty list. Map and unmap events travel the
 * other way, from GDK's "xevent" signal through a filter to the caller's callback.
 */
#include "shell/x11.hpp"

// Built with VELMOR_CON_X11 where GTK has its X11 backend and Xlib is linked (the default).
// Without it no display is an X11 one, so every question gets the other windowing systems'
// answer from its caller.
#if VELMOR_CON_X11

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <cmath>
#include <vector>

namespace velmor::shell::x11 {
namespace {

// A null display counts as not X11; vigilar_el_mapeo relies on this for a window that has no
// surface yet.
bool es_x11(GdkDisplay* pantalla) {
  return pantalla != nullptr && GDK_IS_X11_DISPLAY(pantalla);
}

GdkDisplay* pantalla_de(GtkWindow* ventana) {
  return gtk_widget_get_display(GTK_WIDGET(ventana));
}

// Null means either no surface yet or a surface of another windowing system. Callers that have
// already tested the display can therefore read it as "not realized".
GdkSurface* superficie_x11(GtkWindow* ventana) {
  GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(ventana));
  if (superficie == nullptr || !GDK_IS_X11_SURFACE(superficie))
    return nullptr;
  return superficie;
}

// The CARDINAL values of a property of an X window; empty when it is not set.
std::vector<long> propiedad_cardinal(GdkDisplay* pantalla, Window ventana, const char* nombre,
                                     Atom tipo) {
  Display* x = gdk_x11_display_get_xdisplay(pantalla);
  Atom atomo = gdk_x11_get_xatom_by_name_for_display(pantalla, nombre);
  Atom tipo_real = None;
  int formato = 0;
  unsigned long cuenta = 0;
  unsigned long restante = 0;
  unsigned char* datos = nullptr;
  std::vector<long> valores;
  // The window may vanish on the server at any moment, and an untrapped X error would by default
  // end the program. The result of the trap can be ignored because the call below waits for its
  // reply and reports failure in its status.
  gdk_x11_display_error_trap_push(pantalla);
  // Reads from offset 0 at most 64 items of 32 bits, so the list never holds more than 64 values.
  const int estado = XGetWindowProperty(x, ventana, atomo, 0, 64, False, tipo, &tipo_real, &formato,
                                        &cuenta, &restante, &datos);
  gdk_x11_display_error_trap_pop_ignored(pantalla);
  // Xlib hands format 32 data over as an array of C longs, even where a long has 64 bits, so the
  // cast and the count are in longs. An unset property comes back with type None and fails the
  // type test.
  if (estado == Success && datos != nullptr && formato == 32 && tipo_real == tipo) {
    const long* largos = reinterpret_cast<const long*>(datos);
    valores.assign(largos, largos + cuenta);
  }
  // Outside the test above because Xlib can allocate a buffer even when the type differs or there
  // are no items.
  if (datos != nullptr)
    XFree(datos);
  return valores;
}

// Both pointers are borrowed: the window is looked at on each map or unmap event, so the
// connection must end before the window or the caller's data goes away.
struct Vigilancia {
  GtkWindow* ventana;
  AlCambiarElMapeo al_cambiar;
  gpointer datos;
};

gboolean al_llegar_evento_x(GdkX11Display* /*pantalla*/, gpointer evento, gpointer datos) {
  const auto* vigilancia = static_cast<const Vigilancia*>(datos);
  const auto* x = static_cast<const XEvent*>(evento);
  if (x->type != MapNotify && x->type != UnmapNotify)
    return FALSE;
  GdkSurface* superficie = superficie_x11(vigilancia->ventana);
  // The signal carries the events of every window on the display, so the id must match. The
  // surface is fetched anew each time because the window can lose it while the watch lasts.
  if (superficie == nullptr || x->xany.window != gdk_x11_surface_get_xid(superficie))
    return FALSE;
  vigilancia->al_cambiar(x->type == MapNotify, vigilancia->datos);
  return FALSE;  // GDK handles the event as usual
}

}  // namespace

std::optional<expected<pantalla::Punto, Error>> origen_de_la_superficie(GtkWindow* ventana) {
  GdkDisplay* pantalla = pantalla_de(ventana);
  if (!es_x11(pantalla))
    return std::nullopt;
  GdkSurface* superficie = superficie_x11(ventana);
  if (superficie == nullptr)
    return unexpected(std::string("the window is not shown yet"));
  Display* x = gdk_x11_display_get_xdisplay(pantalla);
  const Window propia = gdk_x11_surface_get_xid(superficie);
  int rx = 0;
  int ry = 0;
  Window hija = None;
  gdk_x11_display_error_trap_push(pantalla);
  // Translates the surface's corner (0, 0) to root window coordinates, which are X pixels with no
  // scale factor applied.
  const Bool hecho = XTranslateCoordinates(x, propia, DefaultRootWindow(x), 0, 0, &rx, &ry, &hija);
  // Unlike the ignoring variant, this pop waits for the server and returns the error code, 0 when
  // there was none.
  const int error = gdk_x11_display_error_trap_pop(pantalla);
  if (!hecho || error != 0)
    return unexpected(std::string("the X server did not tell"));
  return pantalla::Punto{rx, ry};
}

std::optional<pantalla::Marco> marco_del_gestor(GtkWindow* ventana) {
  GdkDisplay* pantalla = pantalla_de(ventana);
  if (!es_x11(pantalla))
    return std::nullopt;
  GdkSurface* superficie = superficie_x11(ventana);
  if (superficie == nullptr)
    return pantalla::Marco{};
  const auto valores = propiedad_cardinal(pantalla, gdk_x11_surface_get_xid(superficie),
                                          "_NET_FRAME_EXTENTS", XA_CARDINAL);
  // The property holds exactly four numbers: left, right, top and bottom. An unset property gives
  // an empty list and ends here too.
  if (valores.size() != 4)
    return pantalla::Marco{};
  return pantalla::Marco{static_cast<int>(valores[0]), static_cast<int>(valores[1]),
                         static_cast<int>(valores[2]), static_cast<int>(valores[3])};
}

std::optional<bool> el_gestor_anuncia(GdkDisplay* pantalla,
                                      std::initializer_list<const char*> indicaciones) {
  if (!es_x11(pantalla))
    return std::nullopt;
  GdkX11Screen* pantalla_x = gdk_x11_display_get_screen(pantalla);
  // The first hint that is missing settles the answer; an empty list gives true.
  for (const char* indicacion : indicaciones) {
    if (!gdk_x11_screen_supports_net_wm_hint(pantalla_x, indicacion))
      return false;
  }
  return true;
}

std::optional<bool> siempre_encima(GtkWindow* ventana) {
  GdkDisplay* pantalla = pantalla_de(ventana);
  if (!es_x11(pantalla))
    return std::nullopt;
  GdkSurface* superficie = superficie_x11(ventana);
  if (superficie == nullptr)
    return false;
  const Atom arriba = gdk_x11_get_xatom_by_name_for_display(pantalla, "_NET_WM_STATE_ABOVE");
  // The state is a list of atoms, which also arrive as longs, so the same reader serves once it is
  // told XA_ATOM. An unset state gives no turns of the loop and so false.
  for (long estado : propiedad_cardinal(pantalla, gdk_x11_surface_get_xid(superficie),
                                        "_NET_WM_STATE", XA_ATOM)) {
    if (static_cast<Atom>(estado) == arriba)
      return true;
  }
  return false;
}

std::optional<expected<pantalla::Punto, Error>> posicion_del_puntero(GdkDisplay* pantalla) {
  if (!es_x11(pantalla))
    return std::nullopt;
  Display* x = gdk_x11_display_get_xdisplay(pantalla);
  Window raiz = None;
  Window hija = None;
  int rx = 0;
  int ry = 0;
  int wx = 0;
  int wy = 0;
  unsigned int mascara = 0;
  // The call returns False when the pointer is not on the root window's screen; wx, wy and mascara
  // are filled only because Xlib demands them.
  if (!XQueryPointer(x, DefaultRootWindow(x), &raiz, &hija, &rx, &ry, &wx, &wy, &mascara)) {
    return unexpected(std::string("the pointer is on another screen"));
  }
  return pantalla::Punto{rx, ry};
}

std::optional<GdkRectangle> area_de_trabajo(GdkMonitor* monitor) {
  if (!GDK_IS_X11_MONITOR(monitor))
    return std::nullopt;
  GdkRectangle trabajo;
  gdk_x11_monitor_get_workarea(monitor, &trabajo);
  return trabajo;
}

// A filled optional can still hold a null pointer, so callers have two things to test.
std::optional<GdkMonitor*> monitor_principal(GdkDisplay* pantalla) {
  if (!es_x11(pantalla))
    return std::nullopt;
  return gdk_x11_display_get_primary_monitor(pantalla);
}

void poner_fondo_del_servidor(GtkWidget* ventana, const GdkRGBA& color) {
  GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(ventana));
  if (superficie == nullptr || !GDK_IS_X11_SURFACE(superficie))
    return;
  Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(superficie));
  const Window xid = gdk_x11_surface_get_xid(superficie);
  XWindowAttributes atributos;
  if (XGetWindowAttributes(x, xid, &atributos) == 0 || atributos.visual == nullptr)
    return;
  const Visual* visual = atributos.visual;
  // Only in a TrueColor visual can a pixel be put together straight from the channel masks; other
  // classes go through a colormap.
  if (visual->c_class != TrueColor)
    return;
  // Scales a channel from 0..1 to the width of its mask and moves it into place. With mask
  // 0xff0000 the shift is 16 and the maximum 255, so 0.5 rounds to 128 and gives 0x800000.
  const auto canal = [](double valor, unsigned long mascara) -> unsigned long {
    // Without this exit the loop below would never find a set bit.
    if (mascara == 0)
      return 0;
    unsigned long desplazamiento = 0;
    while (((mascara >> desplazamiento) & 1UL) == 0)
      ++desplazamiento;
    const unsigned long maximo = mascara >> desplazamiento;
    return (static_cast<unsigned long>(std::lround(valor * static_cast<double>(maximo)))
            << desplazamiento) &
           mascara;
  };
  unsigned long pixel = canal(color.red, visual->red_mask) |
                        canal(color.green, visual->green_mask) |
                        canal(color.blue, visual->blue_mask);
  // A visual deeper than its colour channels carries alpha in the remaining bits: opaque.
  if (atributos.depth > 24 && atributos.depth < 64) {
    // With depth 32 and three 8-bit channels this adds 0xff000000; with depth 30 and 10-bit
    // channels no bits remain and nothing is added. The upper limit on the depth keeps the shift
    // within a 64-bit long.
    const unsigned long todos = (1UL << static_cast<unsigned>(atributos.depth)) - 1;
    pixel |= todos & ~(visual->red_mask | visual->green_mask | visual->blue_mask);
  }
  // This changes only the stored background, not what is already on screen; the server uses it
  // when it next clears or exposes the window.
  XSetWindowBackground(x, xid, pixel);
}

// An unrealized window gets std::nullopt just as another windowing system does, so the caller
// cannot tell the two apart.
std::optional<Conexion> vigilar_el_mapeo(GtkWindow* ventana, AlCambiarElMapeo al_cambiar,
                                         gpointer datos) {
  GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(ventana));
  GdkDisplay* pantalla = superficie == nullptr ? nullptr : gdk_surface_get_display(superficie);
  if (!es_x11(pantalla))
    return std::nullopt;
  // The watch's state lives as long as the handler: GLib frees it when it is disconnected.
  const gulong id = g_signal_connect_data(
      pantalla, "xevent", G_CALLBACK(al_llegar_evento_x),
      new Vigilancia{ventana, al_cambiar, datos},
      [](gpointer d, GClosure* /*cierre*/) { delete static_cast<Vigilancia*>(d); },
      GConnectFlags{});
  return Conexion(pantalla, id);
}

bool es_pantalla_x11(GdkDisplay* pantalla) {
  return es_x11(pantalla);
}

}  // namespace velmor::shell::x11

#else

namespace velmor::shell::x11 {

// These versions keep the signatures of the X11 ones, so callers compile unchanged.
bool es_pantalla_x11(GdkDisplay*) {
  return false;
}

std::optional<expected<pantalla::Punto, Error>> origen_de_la_superficie(GtkWindow*) {
  return std::nullopt;
}

std::optional<pantalla::Marco> marco_del_gestor(GtkWindow*) {
  return std::nullopt;
}

std::optional<bool> el_gestor_anuncia(GdkDisplay*, std::initializer_list<const char*>) {
  return std::nullopt;
}

std::optional<bool> siempre_encima(GtkWindow*) {
  return std::nullopt;
}

std::optional<expected<pantalla::Punto, Error>> posicion_del_puntero(GdkDisplay*) {
  return std::nullopt;
}

std::optional<GdkRectangle> area_de_trabajo(GdkMonitor*) {
  return std::nullopt;
}

std::optional<GdkMonitor*> monitor_principal(GdkDisplay*) {
  return std::nullopt;
}

void poner_fondo_del_servidor(GtkWidget*, const GdkRGBA&) {}

std::optional<Conexion> vigilar_el_mapeo(GtkWindow*, AlCambiarElMapeo, gpointer) {
  return std::nullopt;
}

}  // namespace velmor::shell::x11

#endif
