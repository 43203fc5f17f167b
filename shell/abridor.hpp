// The opener: hands a URL to the operating system's default handler for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "shell/facultad.hpp"

namespace velmor::shell {

class Abridor final : public Facultad {
 public:
  static constexpr std::string_view nombre_de_facultad = "opener";
  std::string_view nombre() const override { return nombre_de_facultad; }
  // open_url {url, with?}. No page is granted it; the program's own hooks call abrir_url.
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override;

  // Opens `url` with the system's default handler, or with the named application. Never
  // goes through a shell. Blocks until the system has taken the URL.
  expected<void, Error> abrir_url(std::string_view url,
                                  std::optional<std::string_view> aplicacion = std::nullopt);
};

}  // namespace velmor::shell
