// The one immutable value produced at start-up: identity, settings and policy, the
// capabilities pages are granted, the embedded files and the default window icon.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/ajustes.hpp"
#include "config/capacidades.hpp"

namespace velmor::shell {

struct ImagenRgba {
  std::uint32_t ancho = 0;
  std::uint32_t alto = 0;
  const std::uint8_t* pixeles = nullptr;  // ancho * alto * 4 bytes, rows top to bottom
};

// The answer to one request under the private scheme.
struct RespuestaDeRecurso {
  int estado = 0;
  std::vector<std::pair<std::string, std::string>> cabeceras;
  std::string cuerpo;
};

// Answers a private-scheme request from its URL text. It reads only immutable tables, so the
// shell calls it from background threads.
using ServidorDeRecursos = std::function<RespuestaDeRecurso(std::string_view url)>;

struct ContextoDeAplicacion {
  config::Identidad identidad;
  config::Ajustes ajustes;
  ImagenRgba icono_de_ventana;
  std::optional<ImagenRgba> icono_de_aplicacion;  // empty: the packaged icons serve instead
  // What pages may call through the bridge; without it every call is refused.
  std::shared_ptr<const config::Capacidades> capacidades;
  ServidorDeRecursos servir_recurso;
};

}  // namespace velmor::shell
