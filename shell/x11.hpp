// Everything the program asks of an X server or tells it, behind one seam: x11.cpp, the one
// file that includes Xlib and links to it where GTK has its X11 backend, and that knows no X
// server where it has not (VELMOR_X11 in shell/CMakeLists.txt).
//
// Each question is answered with std::nullopt when the display is not an X11 one, which in a
// build without X11 is every display: the caller then gives the answer of the other windowing
// systems (Wayland), written once, beside the caller.
#pragma once

#include <gtk/gtk.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "base/resultado.hpp"
#include "shell/facultades/pantalla.hpp"
#include "shell/objeto.hpp"

namespace velmor::shell::x11 {

// Whether the display is an X server's; never in a build without X11.
bool es_pantalla_x11(GdkDisplay* pantalla);

// The screen position of the window's surface (shadows included), as the X server has it.
std::optional<expected<pantalla::Punto, Error>> origen_de_la_superficie(GtkWindow* ventana);

// The frame the window manager draws around the window (_NET_FRAME_EXTENTS); none while the
// window is not shown or the manager reports none.
std::optional<pantalla::Marco> marco_del_gestor(GtkWindow* ventana);

// Whether the window manager has announced every one of the EWMH hints ("_NET_WM_STATE_HIDDEN",
// ...); none is announced while no manager runs.
std::optional<bool> el_gestor_anuncia(GdkDisplay* pantalla,
                                      std::initializer_list<const char*> indicaciones);

// Whether the window manager keeps the window above the others; false while it is not shown.
std::optional<bool> siempre_encima(GtkWindow* ventana);

std::optional<expected<pantalla::Punto, Error>> posicion_del_puntero(GdkDisplay* pantalla);

// The monitor's work area, in logical pixels, as the window manager publishes it.
std::optional<GdkRectangle> area_de_trabajo(GdkMonitor* monitor);

// The primary monitor the X server names, which may be none (nullptr).
std::optional<GdkMonitor*> monitor_principal(GdkDisplay* pantalla);

// The colour the X server fills the window with before the client has drawn anything: black,
// unless the window says otherwise. Nothing happens on another display.
void poner_fondo_del_servidor(GtkWidget* ventana, const GdkRGBA& color);

// Calls `al_cambiar` with each MapNotify (true) and UnmapNotify (false) of the window's own X
// window, while the connection lasts; GDK still handles those events as usual. The window must
// be realized. GDK itself keeps calling a surface the window manager unmapped "mapped".
using AlCambiarElMapeo = void (*)(bool mapeada, gpointer datos);
std::optional<Conexion> vigilar_el_mapeo(GtkWindow* ventana, AlCambiarElMapeo al_cambiar,
                                         gpointer datos);

}  // namespace velmor::shell::x11
