#include "desktop/sin_trampas.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <vector>

#include "desktop/menu_por_defecto.hpp"
#include "shell/nucleo.hpp"
#include "shell/x11.hpp"

namespace velmor::desktop {
namespace {

constexpr const char* clave_con_flechas = "velmor-flechas-entre-menus";

// WebKit keeps a text view of its own inside the web view, never shown. GTK's focus chain
// reaches it after the page's last control, and from then on Tab, Enter and Space are typed
// into it where nobody sees them. It leaves the chain, and the focus goes back to the page.
void al_cambiar_el_foco(GObject* /*ventana*/, GParamSpec* /*propiedad*/, gpointer datos) {
  auto* registro = static_cast<shell::RegistroDeVentana*>(datos);
  GtkWidget* foco = gtk_root_get_focus(GTK_ROOT(registro->ventana));
  GtkWidget* vista = GTK_WIDGET(registro->vista);
  if (foco == nullptr || foco == vista || !gtk_widget_is_ancestor(foco, vista))
    return;
  gtk_widget_set_focusable(foco, FALSE);
  gtk_widget_grab_focus(vista);
}

// The hidden parts are out of the chain from the start, so Tab past the page's last control
// goes on to the window (and round to the page again) without passing through them.
void al_mapear_la_vista(GtkWidget* vista, gpointer /*datos*/) {
  for (GtkWidget* hijo = gtk_widget_get_first_child(vista); hijo != nullptr;
       hijo = gtk_widget_get_next_sibling(hijo)) {
    gtk_widget_set_focusable(hijo, FALSE);
  }
}

GtkWidget* popover_de(GtkWidget* widget) {
  for (GtkWidget* hijo = gtk_widget_get_first_child(widget); hijo != nullptr;
       hijo = gtk_widget_get_next_sibling(hijo)) {
    if (GTK_IS_POPOVER(hijo))
      return hijo;
  }
  return nullptr;
}

bool hay_un_submenu_abierto(GtkWidget* widget) {
  for (GtkWidget* hijo = gtk_widget_get_first_child(widget); hijo != nullptr;
       hijo = gtk_widget_get_next_sibling(hijo)) {
    if ((GTK_IS_POPOVER(hijo) && gtk_widget_get_visible(hijo)) || hay_un_submenu_abierto(hijo))
      return true;
  }
  return false;
}

GtkWidget* con_el_teclado(GtkWidget* menu) {
  GtkWidget* foco = menu;
  while (GtkWidget* hijo = gtk_widget_get_focus_child(foco))
    foco = hijo;
  return foco == menu ? nullptr : foco;
}

// The keyboard goes into the menu just opened, once it is on screen: a Wayland menu is mapped
// only when the compositor has configured it, after the key's handling has ended.
void al_mapear_el_menu(GtkWidget* menu, gpointer /*datos*/) {
  g_signal_handlers_disconnect_by_func(menu, reinterpret_cast<gpointer>(al_mapear_el_menu),
                                       nullptr);
  gtk_widget_child_focus(menu, GTK_DIR_TAB_FORWARD);
}

void abrir_con_el_teclado(GtkWidget* titulo) {
  if (gtk_widget_get_root(titulo) == nullptr || !gtk_widget_activate(titulo))
    return;
  GtkWidget* nuevo = popover_de(titulo);
  if (nuevo == nullptr)
    return;
  if (gtk_widget_get_mapped(nuevo))
    gtk_widget_child_focus(nuevo, GTK_DIR_TAB_FORWARD);
  else
    g_signal_connect_after(nuevo, "map", G_CALLBACK(al_mapear_el_menu), nullptr);
}

// Left and Right in a menu of the bar, however it was opened: in GTK 4.8 a menu opened with the
// pointer closed on either key and left its title marked, with the keyboard nowhere.
gboolean al_pulsar_en_un_menu(GtkEventControllerKey* controlador, guint tecla, guint /*codigo*/,
                              GdkModifierType modificadores, gpointer /*datos*/) {
  constexpr auto con_modificador = static_cast<GdkModifierType>(
      GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK | GDK_META_MASK);
  if ((modificadores & con_modificador) != 0)
    return FALSE;
  const bool derecha = tecla == GDK_KEY_Right || tecla == GDK_KEY_KP_Right;
  const bool izquierda = tecla == GDK_KEY_Left || tecla == GDK_KEY_KP_Left;
  if (!derecha && !izquierda)
    return FALSE;
  GtkWidget* menu = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controlador));
  GtkWidget* titulo = gtk_widget_get_parent(menu);
  GtkWidget* barra = titulo == nullptr ? nullptr : gtk_widget_get_parent(titulo);
  if (barra == nullptr || !GTK_IS_POPOVER_MENU_BAR(barra))
    return FALSE;
  GtkWidget* foco = con_el_teclado(menu);
  const bool hacia_la_derecha = derecha != (gtk_widget_get_direction(barra) == GTK_TEXT_DIR_RTL);
  const Paso paso =
      paso_en_la_barra(hacia_la_derecha, foco != nullptr && popover_de(foco) != nullptr,
                       hay_un_submenu_abierto(menu));
  if (paso == Paso::ninguno)
    return FALSE;
  std::vector<GtkWidget*> titulos;
  int actual = -1;
  for (GtkWidget* t = gtk_widget_get_first_child(barra); t != nullptr;
       t = gtk_widget_get_next_sibling(t)) {
    if (t == titulo)
      actual = static_cast<int>(titulos.size());
    titulos.push_back(t);
  }
  const int vecino = vecino_en_la_barra(actual, static_cast<int>(titulos.size()), paso);
  if (vecino < 0 || titulos[vecino] == titulo)
    return TRUE;
  // A title's activation is the bar's own way of opening its menu and marking the title. The
  // open menu closes first. Under X11 the next opens once the loop has seen the first closed:
  // opened while the other still held the pointer's grab, it was closed with it. Under
  // Wayland it opens at once, in the key's own handling: opened later, from the idle loop,
  // weston gave it no grab and the bar was left with its menus closed. Either way it opens
  // before the idle check that gives the keyboard back to the page, which then finds a menu
  // open.
  gtk_popover_popdown(GTK_POPOVER(menu));
  if (!shell::x11::es_pantalla_x11(gtk_widget_get_display(menu))) {
    abrir_con_el_teclado(titulos[vecino]);
    return TRUE;
  }
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer datos) -> gboolean {
        abrir_con_el_teclado(GTK_WIDGET(datos));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(titulos[vecino]), g_object_unref);
  return TRUE;
}

void al_cerrarse_un_menu(GtkPopover* /*menu*/, gpointer datos) {
  revisar_el_teclado(*static_cast<shell::RegistroDeVentana*>(datos));
}

void poner_flechas(shell::RegistroDeVentana& registro) {
  GtkWidget* barra = GTK_WIDGET(registro.barra_de_menu);
  for (GtkWidget* titulo = gtk_widget_get_first_child(barra); titulo != nullptr;
       titulo = gtk_widget_get_next_sibling(titulo)) {
    GtkWidget* menu = popover_de(titulo);
    if (menu == nullptr || g_object_get_data(G_OBJECT(menu), clave_con_flechas) != nullptr)
      continue;
    g_object_set_data(G_OBJECT(menu), clave_con_flechas, GINT_TO_POINTER(1));
    // Before the menu's own handling, which closes a menu that has no item with the keyboard.
    GtkEventController* teclas = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(teclas, GTK_PHASE_CAPTURE);
    g_signal_connect(teclas, "key-pressed", G_CALLBACK(al_pulsar_en_un_menu), nullptr);
    gtk_widget_add_controller(menu, teclas);
    // However a menu closes, the keyboard's place is checked again: a menu closed by a key
    // leaves the window's focus widget where it was, and nothing else would notice.
    registro.conexiones.push_back(shell::conectar(menu, "closed", al_cerrarse_un_menu, &registro));
  }
}

void al_cambiar_el_menu(GObject* /*barra*/, GParamSpec* /*propiedad*/, gpointer datos) {
  poner_flechas(*static_cast<shell::RegistroDeVentana*>(datos));
}

}  // namespace

Paso paso_en_la_barra(bool hacia_la_derecha, bool en_elemento_con_submenu, bool submenu_abierto) {
  if (submenu_abierto)
    return Paso::ninguno;
  if (hacia_la_derecha)
    return en_elemento_con_submenu ? Paso::ninguno : Paso::siguiente;
  return Paso::anterior;
}

int vecino_en_la_barra(int actual, int cuantos, Paso paso) {
  if (cuantos <= 0 || actual < 0 || actual >= cuantos || paso == Paso::ninguno)
    return -1;
  const int delta = paso == Paso::siguiente ? 1 : cuantos - 1;
  return (actual + delta) % cuantos;
}

void sin_trampas_de_teclado(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  registro.conexiones.push_back(
      shell::conectar(registro.ventana, "notify::focus-widget", al_cambiar_el_foco, &registro));
  registro.conexiones.push_back(
      shell::conectar(registro.vista, "map", al_mapear_la_vista, &registro));
  poner_flechas(registro);
  registro.conexiones.push_back(
      shell::conectar(registro.barra_de_menu, "notify::menu-model", al_cambiar_el_menu, &registro));
}

}  // namespace velmor::desktop
