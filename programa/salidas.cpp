#include "programa/salidas.hpp"

#include <algorithm>

namespace velmor {

bool Salidas::Cupo::tomar(Reloj::time_point ahora) {
  // Full by `lleno`: each hand-off pushes that time one interval on, and one may go out while
  // it lies less than `salidas_seguidas` intervals ahead.
  const Reloj::time_point desde = std::max(lleno, ahora);
  if (desde - ahora > intervalo_entre_salidas * static_cast<Reloj::rep>(salidas_seguidas - 1))
    return false;
  lleno = desde + intervalo_entre_salidas;
  return true;
}

bool Salidas::dejar_salir(std::string_view direccion, shell::Iniciativa iniciativa,
                          Reloj::time_point ahora) {
  std::erase_if(recientes_,
                [&](const Reciente& r) { return ahora - r.vista >= momento_de_la_misma; });
  auto vista = std::find_if(recientes_.begin(), recientes_.end(),
                            [&](const Reciente& r) { return r.direccion == direccion; });
  // Met again: a loop on one address goes out once however long it lasts, and a click that a
  // script repeats at once goes out once.
  if (vista != recientes_.end())
    vista->vista = ahora;
  if (iniciativa != shell::Iniciativa::del_usuario) {
    if (vista != recientes_.end())
      return false;
    Cupo& cupo = iniciativa == shell::Iniciativa::en_respuesta_al_usuario ? en_respuesta_al_usuario_
                                                                          : de_la_pagina_;
    if (!cupo.tomar(ahora))
      return false;
  }
  if (vista == recientes_.end())
    recientes_.push_back({std::string(direccion), ahora});
  return true;
}

}  // namespace velmor
