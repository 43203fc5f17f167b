#include "desktop/a_la_vista.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <utility>

#include "shell/nucleo.hpp"
#include "shell/x11.hpp"

namespace velmor::desktop {
namespace {

// What this file hid, so that content hidden by anyone else is left alone.
constexpr const char* clave_oculta = "velmor-oculta-por-no-verse";
constexpr const char* clave_con_foco = "velmor-tenia-el-foco";
// Set while the window manager keeps the X window unmapped: GDK itself still calls such a
// surface mapped, and only minimizing changes its state.
constexpr const char* clave_desmapeada = "velmor-desmapeada-por-el-gestor";

// The states of a toplevel nobody sees: minimized and, from GTK 4.12, suspended, which is how
// a Wayland compositor says that a window is out of sight (minimized, on another workspace,
// covered) without unmapping it.
#if GTK_CHECK_VERSION(4, 12, 0)
constexpr auto estados_sin_ver =
    static_cast<GdkToplevelState>(GDK_TOPLEVEL_STATE_MINIMIZED | GDK_TOPLEVEL_STATE_SUSPENDED);
#else
constexpr GdkToplevelState estados_sin_ver = GDK_TOPLEVEL_STATE_MINIMIZED;
#endif

// The window's whole content is hidden, not the web view alone: whatever the window shows
// in the web view's place (a notice, another page of its stack) stays as it was, and comes
// back as it was.
void revisar(shell::RegistroDeVentana& registro) {
  GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(registro.ventana));
  GtkWidget* contenido = GTK_WIDGET(registro.caja);
  if (superficie == nullptr)
    return;
  GObject* ventana = G_OBJECT(registro.ventana);
  const bool minimizada = GDK_IS_TOPLEVEL(superficie) &&
                          (gdk_toplevel_get_state(GDK_TOPLEVEL(superficie)) & estados_sin_ver) != 0;
  const bool mapeada = gdk_surface_get_mapped(superficie) != FALSE &&
                       g_object_get_data(ventana, clave_desmapeada) == nullptr;
  const Vista vista = vista_de(mapeada, minimizada);
  const bool oculta_aqui = g_object_get_data(ventana, clave_oculta) != nullptr;
  GtkWidget* web = GTK_WIDGET(registro.vista);
  if (vista == Vista::oculta && !oculta_aqui && gtk_widget_get_visible(contenido)) {
    // Whether the web view is the window's focus widget, active or not: a window manager
    // that switches workspaces takes the input focus away before it unmaps the window, and
    // the keyboard must still be in the page when the user comes back.
    GtkWidget* foco = gtk_root_get_focus(GTK_ROOT(registro.ventana));
    const bool en_la_vista = foco != nullptr && (foco == web || gtk_widget_is_ancestor(foco, web));
    g_object_set_data(ventana, clave_con_foco, GINT_TO_POINTER(en_la_vista ? 1 : 0));
    g_object_set_data(ventana, clave_oculta, GINT_TO_POINTER(1));
    gtk_widget_set_visible(contenido, FALSE);
  } else if (vista == Vista::a_la_vista && oculta_aqui) {
    g_object_set_data(ventana, clave_oculta, nullptr);
    gtk_widget_set_visible(contenido, TRUE);
    if (g_object_get_data(ventana, clave_con_foco) != nullptr)
      gtk_widget_grab_focus(web);
  }
}

void al_cambiar_la_superficie(GObject* /*superficie*/, GParamSpec* /*propiedad*/, gpointer datos) {
  revisar(*static_cast<shell::RegistroDeVentana*>(datos));
}

void al_cambiar_el_mapeo_x(bool mapeada, gpointer datos) {
  auto* registro = static_cast<shell::RegistroDeVentana*>(datos);
  g_object_set_data(G_OBJECT(registro->ventana), clave_desmapeada,
                    mapeada ? nullptr : GINT_TO_POINTER(1));
  revisar(*registro);
}

void al_realizar(GtkWidget* ventana, gpointer datos) {
  auto* registro = static_cast<shell::RegistroDeVentana*>(datos);
  GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(ventana));
  if (superficie == nullptr)
    return;
  registro->conexiones.push_back(
      shell::conectar(superficie, "notify::mapped", al_cambiar_la_superficie, registro));
  if (GDK_IS_TOPLEVEL(superficie)) {
    registro->conexiones.push_back(
        shell::conectar(superficie, "notify::state", al_cambiar_la_superficie, registro));
  }
  if (auto mapeo = shell::x11::vigilar_el_mapeo(registro->ventana, al_cambiar_el_mapeo_x, registro))
    registro->conexiones.push_back(std::move(*mapeo));
}

}  // namespace

Vista vista_de(bool superficie_mapeada, bool minimizada) {
  return superficie_mapeada && !minimizada ? Vista::a_la_vista : Vista::oculta;
}

void pausar_si_no_se_ve(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  registro.conexiones.push_back(
      shell::conectar(registro.ventana, "realize", al_realizar, &registro));
}

}  // namespace velmor::desktop
