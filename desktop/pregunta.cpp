#include "desktop/pregunta.hpp"

#include <pango/pango.h>

#include <array>
#include <string>
#include <utility>

#include "shell/nucleo.hpp"
#include "shell/ordenes_estandar.hpp"
#include "shell/vocabulario_del_menu.hpp"

namespace velmor::desktop {
namespace {

// GNOME's dialog spacing: the content keeps 24 px from every edge (so the heading never sits
// against the title bar nor the buttons against the window's edges), 12 px between the heading
// and its explanation and between the buttons, 24 px above the buttons.
constexpr int margen = 24;
constexpr int separacion = 12;
constexpr int ancho_del_texto = 52;  // characters; the explanation wraps at that width

// The standard items whose keys the question answers for the window it covers. The question
// is not one of the application's windows (the menu's commands would take it for the window
// they act on), so the application's accelerators do not reach it while it has the keyboard.
constexpr std::array<shell::ElementoEstandar, 2> teclas_de_la_ventana = {
    shell::ElementoEstandar::cerrar_ventana,
    shell::ElementoEstandar::salir,
};

struct Boton {
  const char* etiqueta;      // with its access key
  const char* nombre_leido;  // what a screen reader says: the same words, without the marker
  Contestacion contestacion;
};

// Left to right as the desktop orders them: the answer that grants nothing first, and it has
// the focus, so that Enter or Space never grants by accident; Alt+N and Alt+P answer directly.
constexpr std::array<Boton, 2> botones = {{
    {"_No permitir", "No permitir", Contestacion::no_permitir},
    {"_Permitir", "Permitir", Contestacion::permitir},
}};

struct Pulsacion {
  Pregunta* pregunta;
  Contestacion contestacion;
};

void al_pulsar(GtkButton* /*boton*/, gpointer datos) {
  auto* pulsacion = static_cast<Pulsacion*>(datos);
  pulsacion->pregunta->contestar(pulsacion->contestacion);
}

gboolean al_pedir_cierre(GtkWindow* /*ventana*/, gpointer datos) {
  static_cast<Pregunta*>(datos)->contestar(Contestacion::sin_contestar);
  return TRUE;
}

void al_destruir(GtkWidget* /*ventana*/, gpointer datos) {
  static_cast<Pregunta*>(datos)->al_destruirse();
}

gboolean al_escapar(GtkWidget* /*ventana*/, GVariant* /*argumentos*/, gpointer datos) {
  static_cast<Pregunta*>(datos)->contestar(Contestacion::sin_contestar);
  return TRUE;
}

struct TeclaDeLaVentana {
  shell::Nucleo* nucleo;
  std::string etiqueta;  // the window's label: the window itself may be gone by then
  shell::ElementoEstandar elemento;
};

gboolean al_pulsar_tecla_de_la_ventana(GtkWidget* /*ventana*/, GVariant* /*argumentos*/,
                                       gpointer datos) {
  const auto* tecla = static_cast<TeclaDeLaVentana*>(datos);
  shell::hacer(tecla->elemento, *tecla->nucleo, tecla->nucleo->ventana(tecla->etiqueta));
  return TRUE;
}

GtkWidget* etiqueta(const std::string& texto, bool encabezado) {
  GtkWidget* label = gtk_label_new(texto.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), ancho_del_texto);
  gtk_label_set_width_chars(GTK_LABEL(label), encabezado ? 0 : ancho_del_texto);
  // The whole width of the question, and the lines centred in it: a wrapping label centred as a
  // widget would take the narrow width it guesses for itself and break the heading early.
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_widget_set_halign(label, GTK_ALIGN_FILL);
  if (encabezado) {
    // The heading as the desktop's dialogs draw it: bold and a step larger than the text.
    PangoAttrList* atributos = pango_attr_list_new();
    pango_attr_list_insert(atributos, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    pango_attr_list_insert(atributos, pango_attr_scale_new(1.2));
    gtk_label_set_attributes(GTK_LABEL(label), atributos);
    pango_attr_list_unref(atributos);
  }
  return label;
}

}  // namespace

Pregunta::Pregunta(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro,
                   const TextoDeLaPregunta& texto, AlContestar al_contestar)
    : nucleo_(nucleo), registro_(registro), al_contestar_(std::move(al_contestar)) {
  // A dialog to assistive technologies, named by its title and described by its question, so
  // that a screen reader says what is asked as soon as the question takes the focus.
  ventana_ = GTK_WINDOW(
      g_object_new(GTK_TYPE_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr));
  gtk_window_set_title(ventana_, texto.titulo.c_str());
  gtk_window_set_transient_for(ventana_, registro.ventana);
  gtk_window_set_modal(ventana_, TRUE);
  gtk_window_set_destroy_with_parent(ventana_, TRUE);
  gtk_window_set_resizable(ventana_, FALSE);
  gtk_window_set_icon_name(ventana_, nucleo.contexto().ajustes.identificador.c_str());
  const std::string descripcion = texto.pregunta + ". " + texto.explicacion;
  gtk_accessible_update_property(GTK_ACCESSIBLE(ventana_), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 descripcion.c_str(), -1);

  // A window group of its own: a modal window makes GTK hold back every event of the windows
  // in its group, the close request included, and the application's window must still close
  // and quit. What the question covers is made insensitive instead, for as long as it is open.
  g_autoptr(GtkWindowGroup) grupo = gtk_window_group_new();
  gtk_window_group_add_window(grupo, ventana_);

  GtkWidget* caja = gtk_box_new(GTK_ORIENTATION_VERTICAL, separacion);
  gtk_widget_set_margin_top(caja, margen);
  gtk_widget_set_margin_bottom(caja, margen);
  gtk_widget_set_margin_start(caja, margen);
  gtk_widget_set_margin_end(caja, margen);
  gtk_box_append(GTK_BOX(caja), etiqueta(texto.pregunta, true));
  gtk_box_append(GTK_BOX(caja), etiqueta(texto.explicacion, false));

  GtkWidget* fila = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, separacion);
  gtk_box_set_homogeneous(GTK_BOX(fila), TRUE);
  gtk_widget_set_margin_top(fila, margen - separacion);
  GtkWidget* primero = nullptr;
  for (const Boton& boton : botones) {
    GtkWidget* widget = gtk_button_new_with_mnemonic(boton.etiqueta);
    gtk_widget_set_hexpand(widget, TRUE);
    // GTK names a button by its label property, raw access-key marker included, and then by
    // the label inside it again: read aloud, "_Permitir Permitir". The name is set once here,
    // without the marker, and the label inside no longer adds to it.
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   boton.nombre_leido, -1);
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    g_signal_connect_data(
        widget, "clicked", G_CALLBACK(al_pulsar), new Pulsacion{this, boton.contestacion},
        [](gpointer datos, GClosure* /*cierre*/) { delete static_cast<Pulsacion*>(datos); },
        GConnectFlags{});
    gtk_box_append(GTK_BOX(fila), widget);
    if (primero == nullptr)
      primero = widget;
  }
  gtk_box_append(GTK_BOX(caja), fila);
  gtk_window_set_child(ventana_, caja);
  gtk_window_set_default_widget(ventana_, primero);
  gtk_window_set_focus(ventana_, primero);

  GtkEventController* teclas = gtk_shortcut_controller_new();
  gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(teclas), GTK_SHORTCUT_SCOPE_GLOBAL);
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(teclas),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType{}),
                       gtk_callback_action_new(al_escapar, this, nullptr)));
  for (const shell::ElementoEstandar elemento : teclas_de_la_ventana) {
    const std::string acelerador = shell::acelerador_gtk(shell::fila_de(elemento).atajo);
    if (acelerador.empty())
      continue;
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(teclas),
        gtk_shortcut_new(
            gtk_shortcut_trigger_parse_string(acelerador.c_str()),
            gtk_callback_action_new(
                al_pulsar_tecla_de_la_ventana,
                new TeclaDeLaVentana{&nucleo, registro.etiqueta, elemento},
                [](gpointer datos) { delete static_cast<TeclaDeLaVentana*>(datos); })));
  }
  gtk_widget_add_controller(GTK_WIDGET(ventana_), teclas);

  g_object_add_weak_pointer(G_OBJECT(ventana_), reinterpret_cast<gpointer*>(&ventana_));
  conexiones_.push_back(shell::conectar(ventana_, "close-request", al_pedir_cierre, this));
  conexiones_.push_back(shell::conectar(ventana_, "destroy", al_destruir, this));

  contenido_ = GTK_WIDGET(registro.caja);
  g_object_add_weak_pointer(G_OBJECT(contenido_), reinterpret_cast<gpointer*>(&contenido_));
  gtk_widget_set_sensitive(contenido_, FALSE);
  presentar();
}

Pregunta::~Pregunta() {
  conexiones_.clear();
  devolver_la_ventana();
  if (ventana_ != nullptr) {
    GtkWindow* ventana = ventana_;
    g_object_remove_weak_pointer(G_OBJECT(ventana_), reinterpret_cast<gpointer*>(&ventana_));
    ventana_ = nullptr;
    gtk_window_destroy(ventana);
  }
}

void Pregunta::presentar() {
  if (ventana_ != nullptr)
    gtk_window_present(ventana_);
}

void Pregunta::contestar(Contestacion contestacion) {
  if (!al_contestar_)
    return;
  // Taken first: the answer may destroy this question.
  AlContestar al_contestar = std::exchange(al_contestar_, nullptr);
  al_contestar(contestacion);
}

void Pregunta::al_destruirse() {
  // Gone with the window it asked for, or closed from outside: nobody answered. The window is
  // already being destroyed, so nothing here destroys it again.
  conexiones_.clear();
  if (ventana_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(ventana_), reinterpret_cast<gpointer*>(&ventana_));
    ventana_ = nullptr;
  }
  contestar(Contestacion::sin_contestar);
}

void Pregunta::devolver_la_ventana() {
  if (contenido_ == nullptr)
    return;
  GtkWidget* contenido = contenido_;
  g_object_remove_weak_pointer(G_OBJECT(contenido_), reinterpret_cast<gpointer*>(&contenido_));
  contenido_ = nullptr;
  if (gtk_widget_in_destruction(contenido))
    return;
  gtk_widget_set_sensitive(contenido, TRUE);
  // The keyboard goes back to the page the question interrupted.
  if (!registro_.liberada && registro_.vista != nullptr)
    gtk_widget_grab_focus(GTK_WIDGET(registro_.vista));
}

}  // namespace velmor::desktop
