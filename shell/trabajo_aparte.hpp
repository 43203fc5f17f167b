// Work that would keep the window's main loop busy for longer than a frame runs on GLib's pool
// of worker threads, and what follows it comes back to the main loop, where GTK and WebKit may
// be touched again.
#pragma once

#include <functional>

namespace velmor::shell {

// Runs `trabajo` on a worker thread, then `despues` on the main loop (the thread-default main
// context of the caller, which must be the main thread). `trabajo` must not touch GTK, WebKit
// or the shell's state: only what it owns. Nothing either of them throws escapes into GLib.
void en_otro_hilo(std::function<void()> trabajo, std::function<void()> despues);

}  // namespace velmor::shell
