// A consent question of the program's own (the microphone, notifications): one small window,
// modal to the application's window and laid out as the desktop's own dialogs are. It is built
// from a plain window and widgets, since GTK's dialog classes are deprecated.
//
// It never holds the application: the window it asks for still closes (its close button,
// Close Window's key) and the program still quits (Quit's key) while it is open, and the
// question then goes with the window.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/objeto.hpp"

namespace velmor::shell {
class Nucleo;
struct RegistroDeVentana;
}  // namespace velmor::shell

namespace velmor::desktop {

enum class Contestacion {
  permitir,
  no_permitir,
  sin_contestar,  // Escape, the question's close button, or the question went away
};

struct TextoDeLaPregunta {
  std::string titulo;       // the window's title, and its accessible name
  std::string pregunta;     // the heading
  std::string explicacion;  // the line under it
};

class Pregunta {
 public:
  using AlContestar = std::function<void(Contestacion)>;

  // Shows the question at once. `al_contestar` is called at most once, from the main loop,
  // and never after the question has been destroyed.
  Pregunta(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro,
           const TextoDeLaPregunta& texto, AlContestar al_contestar);
  // Closes the question, if it is still open, without calling back.
  ~Pregunta();
  Pregunta(const Pregunta&) = delete;
  Pregunta& operator=(const Pregunta&) = delete;

  void presentar();
  GtkWindow* ventana() const { return ventana_; }

  // Called by the question's own handlers.
  void contestar(Contestacion contestacion);
  void al_destruirse();

 private:
  void devolver_la_ventana();

  shell::Nucleo& nucleo_;
  shell::RegistroDeVentana& registro_;
  AlContestar al_contestar_;
  GtkWindow* ventana_ = nullptr;    // the question's window, weak: GTK's toplevels own it
  GtkWidget* contenido_ = nullptr;  // what it covers in the application's window, weak
  std::vector<shell::Conexion> conexiones_;
};

}  // namespace velmor::desktop
