// The opener: hands a URL to the operating system's default handler for it.
#pragma once

#include <glib.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "shell/facultad.hpp"

namespace velmor::shell {

class Abridor final : public Facultad {
 public:
  Abridor() = default;
  ~Abridor() override;
  Abridor(const Abridor&) = delete;
  Abridor& operator=(const Abridor&) = delete;

  static constexpr std::string_view nombre_de_facultad = "opener";
  std::string_view nombre() const override { return nombre_de_facultad; }
  // open_url {url, with?}. No page is granted it; the program's own hooks call entregar_url.
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override;

  // Opens `url` with the system's default handler, or with the named application. Never
  // goes through a shell. Blocks until the handler has started.
  expected<void, Error> abrir_url(std::string_view url,
                                  std::optional<std::string_view> aplicacion = std::nullopt);

  // Hands `url` to the system's default handler without waiting for it: starting a program
  // takes tens of milliseconds, which the window's main loop must not spend. The handler is
  // found here, and started on a thread of the opener's own, one after another in the order
  // they were handed. What is known at once (no handler for the scheme) is returned; a handler
  // that then fails to start has its start-up notice ended, and nothing else happens.
  expected<void, Error> entregar_url(std::string_view url);

 private:
  GThreadPool* lanzador_ = nullptr;  // one thread, started with the first hand-off
};

}  // namespace velmor::shell
