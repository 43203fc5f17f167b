// What the standard items of a menu do, the same from the default menu and from a menu a page
// made: text editing in the web view, the window's size and state, closing, quitting, About.
#pragma once

#include "shell/vocabulario_del_menu.hpp"

namespace velmor::shell {

class Nucleo;
struct RegistroDeVentana;

// The window a command from the application's menu is for: the application's active window,
// if it is one of the shell's. Anything else (the About window, no window at all) leaves such
// a command nothing to act on.
RegistroDeVentana* ventana_activa(Nucleo& nucleo);

// Carries out a standard item for `registro`'s window (none: only what needs no window
// happens). The separator and Services do nothing; Hide minimizes every window, the nearest
// thing to hiding an application here, and Hide Others does nothing, as an application cannot
// hide the others on this desktop.
void hacer(ElementoEstandar elemento, Nucleo& nucleo, RegistroDeVentana* registro);

}  // namespace velmor::shell
