// The program: start-up, the one window and the two hooks that decide where a URL goes.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/resultado.hpp"
#include "programa/contexto_compilado.hpp"
#include "programa/salidas.hpp"
#include "shell/aplicacion.hpp"
#include "url/url.hpp"

namespace velmor {

namespace shell {
struct RegistroDeVentana;
}

// Assembles the application and runs it; the process ends inside.
[[noreturn]] void run();

// What start-up may be given besides the compiled-in defaults. The program passes nothing;
// the end-to-end harness serves its own test pages and may configure the web view further.
struct Arranque {
  TablasEmbebidas tablas = tablas_de_la_pagina();
  std::vector<std::function<void(shell::Nucleo&, shell::RegistroDeVentana&)>> configurar_vista;
};

// The start-up sequence behind `run`.
[[noreturn]] void arrancar(Arranque arranque);

// The setup step: creates the window `main` on the launch page, hooks attached first.
expected<void, Error> crear_ventana(const shell::Manejador& aplicacion);

// Hands the URL's href to the opener, within the bound of `salidas`; the outcome is discarded.
void abrir_fuera(const url::Url& url, shell::Iniciativa iniciativa,
                 const shell::Manejador& aplicacion, Salidas& salidas);

// The navigation hook: inside URLs proceed; anything else is handed out and cancelled.
struct AlNavegar {
  shell::Manejador aplicacion;
  std::shared_ptr<Salidas> salidas;  // shared with the new-window hook
  bool operator()(const url::Url& url, shell::Iniciativa iniciativa) const;
};

// The new-window hook: hands the URL out unless it is an about URL, and never opens a window.
struct AlPedirVentana {
  shell::Manejador aplicacion;
  std::shared_ptr<Salidas> salidas;
  shell::RespuestaDeVentanaNueva operator()(url::Url url, shell::Iniciativa iniciativa,
                                            shell::CaracteristicasDeVentana caracteristicas) const;
};

}  // namespace velmor
