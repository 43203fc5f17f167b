// How often the window hands addresses to the desktop. Every outside address a page reaches
// is handed to the system's default handler, and each hand-off starts a program: a page that
// opens windows or changes its location in a loop would otherwise start thousands of them.
// Plain C++, so that the bound is tested without a display, with a clock of the test's own.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shell/aplicacion.hpp"

namespace velmor {

// Hand-offs that page scripts start go out at once up to this many in a row...
inline constexpr std::size_t salidas_seguidas = 3;
// ...and then at most one for each of these that passes.
inline constexpr std::chrono::milliseconds intervalo_entre_salidas{1000};
// The same address met again within this time of the last time it was met goes out once.
inline constexpr std::chrono::milliseconds momento_de_la_misma{1000};

class Salidas {
 public:
  using Reloj = std::chrono::steady_clock;

  // Whether `direccion` goes out now. What the user's own click or key started always does, at
  // once. What scripts started goes out within the bound above, and is dropped, not queued,
  // beyond it: a flood is not spread over the next hours. Scripts running in answer to the user
  // have an allowance of their own, so that a frame flooding on its own never uses up that of a
  // button the user pressed.
  bool dejar_salir(std::string_view direccion, shell::Iniciativa iniciativa,
                   Reloj::time_point ahora);

 private:
  // At most `salidas_seguidas` in a row, then one each `intervalo_entre_salidas`: the time by
  // which the allowance is full again, one interval on from the last hand-off for each taken.
  struct Cupo {
    Reloj::time_point lleno = Reloj::time_point::min();
    bool tomar(Reloj::time_point ahora);
  };
  struct Reciente {
    std::string direccion;
    Reloj::time_point vista;
  };

  Cupo de_la_pagina_;
  Cupo en_respuesta_al_usuario_;
  // The addresses handed out lately, each with the last time it was met. Only those handed out
  // are kept, so a flood of new addresses does not grow it beyond the bound's few.
  std::vector<Reciente> recientes_;
};

}  // namespace velmor
