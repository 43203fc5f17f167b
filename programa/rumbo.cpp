/*
 * Decides what the window does after a failed load, a server error or a web process crash. Failed
 * loads and crashes are counted in a `Recuento` the caller keeps between calls, while the
 * server-error decision holds no state and takes its count as an argument. The current time is
 * passed in too.
 */
#include "programa/rumbo.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "config/ajustes.hpp"
#include "programa/navegacion.hpp"

namespace velmor {

std::size_t Recuento::anotar(Reloj::time_point ahora) {
  // Times are kept in the order noted, so dropping stops at the first recent one; an event exactly
  // `ventana_` old no longer counts.
  while (!veces_.empty() && ahora - veces_.front() >= ventana_)
    veces_.pop_front();
  veces_.push_back(ahora);
  return veces_.size();
}

shell::TrasElFallo decidir_tras_el_fallo(const url::Url& direccion, shell::FalloDeCarga fallo,
                                         Recuento& vueltas, Reloj::time_point ahora) {
  using Que = shell::TrasElFallo::Que;
  // Only the launch page hands over, and only to the service's address.
  if (fallo == shell::FalloDeCarga::entrega_sin_salida)
    return {Que::esperar_en_el_inicio, {}};
  if (fallo != shell::FalloDeCarga::sin_respuesta)
    return {Que::quedarse, {}};
  // Only the network can fail this way; the program's own pages and page-made addresses are
  // never sent back, or a broken one would bring the launch page back for ever.
  if (direccion.scheme() != "https" || !se_queda_dentro(direccion))
    return {Que::quedarse, {}};
  // Counted only here, so failures that leave the window in place do not lengthen later waits.
  const std::size_t veces = vueltas.anotar(ahora);
  return {Que::volver_al_inicio,
          veces > vueltas_por_minuto ? espera_entre_vueltas : std::chrono::milliseconds{0}};
}

std::optional<std::chrono::milliseconds> decidir_tras_un_error(const url::Url& direccion,
                                                               int estado, std::size_t veces) {
  if (estado < 500 || estado > 599 || direccion.scheme() != "https")
    return std::nullopt;
  const std::string_view host = direccion.hostname();
  const std::string_view propio = config::host_de_la_aplicacion;
  // The dot rejects hosts that merely end in the same letters; the length test keeps its index
  // from wrapping.
  const bool del_servicio =
      host == propio || (host.size() > propio.size() && host.ends_with(propio) &&
                         host[host.size() - propio.size() - 1] == '.');
  if (!del_servicio)
    return std::nullopt;
  // For `veces` 0, 1, 2 and 3 the wait is 10, 20, 40 and 60 s: the last doubling gives 80 and is
  // capped.
  std::chrono::milliseconds espera = primera_espera_tras_un_error;
  for (std::size_t i = 0; i < veces && espera < espera_maxima_tras_un_error; ++i)
    espera *= 2;
  return std::min(espera, espera_maxima_tras_un_error);
}

shell::TrasLaCaida decidir_tras_la_caida(Recuento& caidas, Reloj::time_point ahora) {
  using Que = shell::TrasLaCaida::Que;
  static constexpr std::array<std::chrono::milliseconds, recargas_por_minuto> esperas = {
      std::chrono::milliseconds{500}, std::chrono::milliseconds{2000},
      std::chrono::milliseconds{5000}};
  const std::size_t veces = caidas.anotar(ahora);
  if (veces > recargas_por_minuto)
    return {Que::detenerse, {}};
  // The count includes this crash, so it is 1 to 3 here and the index 0 to 2.
  return {Que::recargar, esperas[veces - 1]};
}

}  // namespace velmor
