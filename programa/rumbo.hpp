// The way back to the web application: what the window does when a load of its main frame
// finds no answer, and when its web process ends. Plain C++, so that the decisions are tested
// without a display.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

#include "shell/aplicacion.hpp"
#include "url/url.hpp"

namespace velmor {

using Reloj = std::chrono::steady_clock;

// How many times something happened within the last `ventana` of time.
class Recuento {
 public:
  explicit Recuento(Reloj::duration ventana) : ventana_(ventana) {}
  // Notes one more at `ahora` and returns how many fall within the window, this one included.
  std::size_t anotar(Reloj::time_point ahora);
  void olvidar() { veces_.clear(); }

 private:
  Reloj::duration ventana_;
  std::deque<Reloj::time_point> veces_;
};

// Reloads after a crash of the web process within a minute before the window stops.
inline constexpr std::size_t recargas_por_minuto = 3;
// A return to the launch page more often than this within a minute waits as long as the
// launch page's own retry: a service that answers the probe and fails every page would
// otherwise keep the window loading without a pause.
inline constexpr std::size_t vueltas_por_minuto = 3;
inline constexpr std::chrono::milliseconds espera_entre_vueltas{10000};

// A load of the main frame of an address inside the window that found no usable answer goes
// back to the launch page, which probes and hands over again once the service answers. A load
// that was cancelled or refused by the window itself leaves the window where it is, unless it
// was the launch page's hand-over: then the launch page comes back and waits its turn, as when
// the service cannot be reached, since trying again at once would only lead there again.
shell::TrasElFallo decidir_tras_el_fallo(const url::Url& direccion, shell::FalloDeCarga fallo,
                                         Recuento& vueltas, Reloj::time_point ahora);

// A page of the application's own host answered with a server error (5xx) to a plain load
// stays on screen, since it may say something true, and is loaded again by itself after
// `primera_espera_tras_un_error`, then twice as long each time, at most once a minute: the
// service is most likely coming back. Client errors (4xx) are the service's answer about the
// address itself (missing, forbidden, signed out) and another try would not change them, so
// they stay. Other hosts' pages are theirs to retry.
inline constexpr std::chrono::milliseconds primera_espera_tras_un_error{10000};
inline constexpr std::chrono::milliseconds espera_maxima_tras_un_error{60000};
std::optional<std::chrono::milliseconds> decidir_tras_un_error(const url::Url& direccion,
                                                               int estado, std::size_t veces);

// The web process ended: reload, later each time, up to `recargas_por_minuto` times a minute;
// then stop. Spacing the reloads gives the previous process time to be gone, and a crash
// loop does not keep a processor busy.
shell::TrasLaCaida decidir_tras_la_caida(Recuento& caidas, Reloj::time_point ahora);

}  // namespace velmor
