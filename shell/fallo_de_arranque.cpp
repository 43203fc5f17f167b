#include "shell/fallo_de_arranque.hpp"

#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "shell/flujos.hpp"

namespace velmor::shell {
namespace {

// Long enough for a display on a loaded machine, short enough that a start from a script
// with a display that never answers still ends.
constexpr unsigned segundos_para_abrir_la_pantalla = 10;

volatile sig_atomic_t hijo_del_mensaje = 0;

[[noreturn]] void terminar(int /*senal*/) {
  if (hijo_del_mensaje > 0)
    ::kill(hijo_del_mensaje, SIGKILL);
  ::_exit(101);
}

bool abrir_la_pantalla() {
  struct sigaction vencido {};
  vencido.sa_handler = terminar;
  ::sigaction(SIGALRM, &vencido, nullptr);
  ::alarm(segundos_para_abrir_la_pantalla);
  const bool abierta = gtk_init_check();
  ::alarm(0);
  return abierta;
}

void al_cerrar(GtkButton* /*boton*/, gpointer ventana) {
  gtk_window_destroy(GTK_WINDOW(ventana));
}

gboolean al_pulsar(GtkEventControllerKey* /*control*/, guint tecla, guint /*codigo*/,
                   GdkModifierType /*modificadores*/, gpointer ventana) {
  if (tecla != GDK_KEY_Escape)
    return FALSE;
  gtk_window_destroy(GTK_WINDOW(ventana));
  return TRUE;
}

// A window the failed start-up already made (the window before its setup failed) does not stay
// on screen behind the message.
void esconder_las_ventanas() {
  g_autoptr(GList) ventanas = gtk_window_list_toplevels();
  for (GList* v = ventanas; v != nullptr; v = v->next)
    gtk_widget_set_visible(GTK_WIDGET(v->data), FALSE);
}

void mostrar(const std::string& texto) {
  esconder_las_ventanas();
  // Before the application exists the process has no name a screen reader could give.
  if (g_get_application_name() == nullptr)
    g_set_application_name("Velmor");
  // An alert, for a screen reader: it reads the sentence as soon as the window appears.
  auto* ventana = GTK_WINDOW(
      g_object_new(GTK_TYPE_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT_DIALOG, nullptr));
  gtk_window_set_title(ventana, "Velmor");
  gtk_window_set_resizable(ventana, FALSE);
  gtk_window_set_default_size(ventana, 420, -1);

  GtkWidget* caja = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
  gtk_widget_set_margin_top(caja, 24);
  gtk_widget_set_margin_bottom(caja, 18);
  gtk_widget_set_margin_start(caja, 24);
  gtk_widget_set_margin_end(caja, 24);
  GtkWidget* etiqueta = gtk_label_new(texto.c_str());
  gtk_label_set_wrap(GTK_LABEL(etiqueta), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(etiqueta), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(etiqueta), 50);
  gtk_label_set_xalign(GTK_LABEL(etiqueta), 0);
  gtk_box_append(GTK_BOX(caja), etiqueta);
  GtkWidget* boton = gtk_button_new_with_label(texto_cerrar);
  gtk_widget_set_halign(boton, GTK_ALIGN_END);
  gtk_box_append(GTK_BOX(caja), boton);
  gtk_window_set_child(ventana, caja);
  gtk_accessible_update_relation(GTK_ACCESSIBLE(ventana), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                 etiqueta, nullptr, -1);

  g_signal_connect(boton, "clicked", G_CALLBACK(al_cerrar), ventana);
  GtkEventController* teclas = gtk_event_controller_key_new();
  g_signal_connect(teclas, "key-pressed", G_CALLBACK(al_pulsar), ventana);
  gtk_widget_add_controller(GTK_WIDGET(ventana), teclas);
  gtk_window_set_default_widget(ventana, boton);
  gtk_widget_grab_focus(boton);

  // The window is the last thing the process does: it ends when the window goes, however it
  // goes (its button, Escape, the window manager's close).
  bool cerrada = false;
  g_signal_connect(
      ventana, "destroy",
      G_CALLBACK(+[](GtkWidget*, gpointer hecho) { *static_cast<bool*>(hecho) = true; }), &cerrada);
  gtk_window_present(ventana);
  while (!cerrada)
    g_main_context_iteration(nullptr, TRUE);
  // What is already due goes out (the screen reader's answer to the press that closed it).
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace

QuienVeLosErrores quien_ve_los_errores() {
  const int errores = descriptor_de_errores_original();
  return errores >= 0 && ::isatty(errores) == 1 ? QuienVeLosErrores::una_terminal
                                                : QuienVeLosErrores::nadie;
}

void fallar_al_arrancar(std::string_view linea) {
  escribir_linea_fatal(linea);
  if (quien_ve_los_errores() == QuienVeLosErrores::nadie) {
    // Whatever the session asks of the process from here on, it ends as a failed start.
    struct sigaction fin {};
    fin.sa_handler = terminar;
    ::sigaction(SIGTERM, &fin, nullptr);
    ::sigaction(SIGINT, &fin, nullptr);
    ::sigaction(SIGHUP, &fin, nullptr);
    // GTK's own complaints must not reach the stream the line went to.
    apartar_flujos_estandar();
    if (gtk_is_initialized()) {
      if (gdk_display_get_default() != nullptr)
        mostrar(std::string(linea));
    } else {
      // The toolkit is started in a child of its own: what made start-up fail (a system out
      // of threads, say) may make GTK's start fail too, and GLib then ends the process with a
      // trap instead of the failure's status. Nothing else runs yet, so the child may.
      const pid_t hijo = ::fork();
      if (hijo == 0) {
        if (abrir_la_pantalla())
          mostrar(std::string(linea));
        ::_exit(0);
      }
      if (hijo > 0) {
        hijo_del_mensaje = hijo;
        while (::waitpid(hijo, nullptr, 0) < 0 && errno == EINTR) {
        }
        hijo_del_mensaje = 0;
      }
    }
  }
  std::_Exit(101);
}

}  // namespace velmor::shell
