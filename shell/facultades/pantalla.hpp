// Where windows, web views, monitors and the pointer are on screen, in physical pixels: the
// logical sizes GTK works in multiplied by the scale factor. GTK 4 keeps screen positions to
// the windowing system; on X11 they are asked of the X server, on other backends (Wayland)
// they are not known to clients at all, and the answers say so.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/resultado.hpp"
#include "shell/json.hpp"

namespace velmor::shell::pantalla {

struct Punto {
  int x = 0;
  int y = 0;
};
struct Tamano {
  int ancho = 0;
  int alto = 0;
};

Json a_json(Punto punto);
Json a_json(Tamano tamano);

// The rectangle a window takes on screen: the GTK window and, around it, the frame the window
// manager draws, if it reports one.
struct Marco {
  int izquierda = 0;
  int derecha = 0;
  int arriba = 0;
  int abajo = 0;
};

int escala(GtkWidget* widget);

// The size of a widget's allocation.
Tamano tamano_fisico(GtkWidget* widget);
// Where `widget` sits inside its window's own area (the window widget's origin).
Punto posicion_en_la_ventana(GtkWidget* widget, GtkWindow* ventana);

// The screen position of the window widget's origin (the top-left corner of what GTK draws as
// the window, without shadows), or the reason why it is not known.
expected<Punto, Error> origen_de_la_ventana(GtkWindow* ventana);
Marco marco_del_gestor(GtkWindow* ventana);

expected<Punto, Error> posicion_del_puntero(GdkDisplay* pantalla);
// What the window manager does with the window when asked. On X11 it is whatever manager
// runs, asked through its EWMH hints; with none running, nothing maximises or minimises a
// window. A Wayland compositor manages every window.
enum class Gestion : std::uint8_t { maximizar, minimizar };
bool el_gestor_sabe(GtkWindow* ventana, Gestion que);

// Whether the window manager keeps the window above the others.
expected<bool, Error> siempre_encima(GtkWindow* ventana);

// {"name", "position", "size", "workArea": {"position", "size"} | null, "scaleFactor"}.
Json monitor_a_json(GdkMonitor* monitor);
GdkMonitor* monitor_de_la_ventana(GtkWindow* ventana);
expected<GdkMonitor*, Error> monitor_principal(GdkDisplay* pantalla);
// The monitor whose physical rectangle holds the point, or nullptr.
GdkMonitor* monitor_en(GdkDisplay* pantalla, Punto punto);
Json monitores(GdkDisplay* pantalla);

}  // namespace velmor::shell::pantalla
