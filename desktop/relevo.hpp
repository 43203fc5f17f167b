// The web application's process, started while the launch page's probe is out.
//
// The engine gives every site its own web process: the launch page lives in one (the private
// scheme's), and the hand-over to the web application's address starts another, sandboxed,
// for the https site. Started only then, that process costs a third of a second between the
// probe's answer and the navigation's request, every time. So once the launch page is in, a
// hidden web view of the same web context and network session (the same sandbox, the same
// site data) loads an empty document under the application's address, without a byte on the
// network and with scripts off, and goes as soon as it is up: with no page left, its process
// waits in the engine's cache of processes by site, and the hand-over's navigation is given
// it instead of a new one. The window's page is created in it as in any other: its settings,
// its scripts and the bridge's checks are the window's own, and the policy has already
// decided the navigation.
//
// A probe that answers before that process is in the cache holds the hand-over until it is,
// never more than five seconds. A process nobody used ends: the hidden page's, when it could
// not come up in time, and the cached one when no hand-over came within ten seconds (the
// launch page then says there is no network).
#pragma once

#include "shell/extensiones.hpp"

namespace velmor::desktop {

// For each web view: the application's process started when the launch page arrives, and
// the hand-over to it held until it is ready.
void preparar_el_relevo(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

}  // namespace velmor::desktop
