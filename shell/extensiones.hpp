// What the desktop layer adds to the shell: the menu and its installation, and the
// configuration of every web view the shell creates. The shell calls these at fixed points;
// it does not know what they contain.
#pragma once

#include <functional>
#include <vector>

namespace velmor::shell {

class Nucleo;
struct RegistroDeVentana;

struct Extensiones {
  // Runs once while the application is built, before the event loop: builds and installs the
  // application menu (model, actions and accelerators).
  std::function<void(Nucleo&)> instalar_menu;
  // Run once each, right after the menu is installed: settings of the whole application
  // (what its network session does with downloads, where its icons are found).
  std::vector<std::function<void(Nucleo&)>> al_construir;
  // Runs for each new window, after its web view exists and before the first page loads.
  std::vector<std::function<void(Nucleo&, RegistroDeVentana&)>> al_crear_vista_web;
  // Shows the notices the application was given since (Nucleo::avisar) over the window.
  std::function<void(Nucleo&, RegistroDeVentana&)> mostrar_avisos;
};

}  // namespace velmor::shell
