// A fatal error of the web engine in the program's own process is not the end of the window:
// the program starts again in its place, once a minute at most.
#pragma once

namespace velmor::desktop {

// Call first, before any thread, toolkit or process is started. In a program that has just
// started again in its own place, it ends and collects what the last start left behind (its
// web and network processes); then it makes the engine's fatal errors start the program again,
// with the same process, arguments and environment.
void preparar_la_reapertura();

}  // namespace velmor::desktop
