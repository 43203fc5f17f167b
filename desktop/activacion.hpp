// The click that activates an inactive window only activates it: the page never sees it, as a
// user of a polished desktop program expects (a click to bring the window forward must not
// press a button or follow a link in it).
#pragma once

#include <cstdint>

#include "shell/extensiones.hpp"

namespace velmor::desktop {

// Tells the activating click from the others, from the order in which the window hears
// things. The window manager (or the compositor) activates a window in answer to the button
// press and delivers that press right after the activation, with nothing in between (measured
// under X11 with openbox: half a millisecond apart). Any pointer motion, key or other press the
// window hears once active means the activation came from somewhere else (Alt+Tab, focus
// following the mouse, a dialog closing), and the next press is the user's.
//
// A press heard while the window is still inactive is let through: where the desktop does not
// activate windows on a click (no window manager, a manager that only raises), swallowing it
// would leave the page unreachable by the pointer.
class PrimerClic {
 public:
  // How long after the activation a press still counts as the one that caused it: wide
  // enough for a busy machine, far shorter than a user who activates a window by other means
  // and then aims at something in it.
  static constexpr std::int64_t margen_us = 100'000;

  void al_activarse(std::int64_t ahora_us) {
    activada_en_us_ = ahora_us;
    pendiente_ = true;
  }
  void al_desactivarse() { pendiente_ = false; }
  void al_moverse() { pendiente_ = false; }
  void al_teclear() { pendiente_ = false; }

  // A button press. True when it is swallowed; its release is then swallowed too.
  bool al_pulsar(unsigned boton, bool ventana_activa, std::int64_t ahora_us) {
    const bool activadora = ventana_activa && pendiente_ && ahora_us - activada_en_us_ <= margen_us;
    pendiente_ = false;
    if (activadora)
      boton_tragado_ = boton;
    return activadora;
  }
  bool al_soltar(unsigned boton) {
    if (boton_tragado_ == 0 || boton != boton_tragado_)
      return false;
    boton_tragado_ = 0;
    return true;
  }

 private:
  std::int64_t activada_en_us_ = 0;
  bool pendiente_ = false;
  unsigned boton_tragado_ = 0;
};

// Per window: presses on the web view are read before WebKit's, and the activating one (with
// its release) goes no further.
void primer_clic_solo_activa(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
