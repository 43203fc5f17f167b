/*
 * Builds the application context from compiled-in settings and hands it out through a pointer to
 * const, so it is filled completely before anyone shares it. Producing the capabilities is the one
 * step that can end early with an error. Later requests for embedded files go through a closure
 * kept in the context, which answers from the tables given here.
 */
#include "programa/contexto_compilado.hpp"

#include <utility>

#include "config/ajustes.hpp"
#include "config/capacidades.hpp"
#include "config/icono.hpp"
#include "velmor_recursos.hpp"
#include "web/aleatorio.hpp"
#include "web/servir.hpp"

namespace velmor {

TablasEmbebidas tablas_de_la_pagina() {
  return {web::pagina::recursos_embebidos, web::pagina::hashes_csp};
}

ContextoProducido producir_contexto(const TablasEmbebidas& tablas) {
  auto contexto = std::make_shared<shell::ContextoDeAplicacion>();
  contexto->identidad = config::identidad_del_paquete();
  contexto->ajustes = config::ajustes_compilados();
  VELMOR_TOMAR(capacidades, config::producir_capacidades());
  contexto->capacidades = std::make_shared<const config::Capacidades>(std::move(capacidades));
  contexto->icono_de_ventana = {static_cast<std::uint32_t>(config::lado_del_icono_de_ventana),
                                static_cast<std::uint32_t>(config::lado_del_icono_de_ventana),
                                config::icono_de_ventana_rgba.data()};

  // HTML always goes out with a policy header: the settings always carry a policy.
  web::Servidor servidor{tablas.recursos, tablas.hashes, contexto->ajustes.politica_de_seguridad,
                         contexto->ajustes.procesado_de_la_politica};
  // The closure owns the server, so it stays valid after this function returns. It is not mutable,
  // so requests see that server as const, and each makes its own random source.
  contexto->servir_recurso = [servidor = std::move(servidor)](std::string_view url) {
    web::AleatorioDelSistema azar;
    web::Respuesta respuesta = web::responder(url, servidor, azar);
    return shell::RespuestaDeRecurso{respuesta.estado, std::move(respuesta.cabeceras),
                                     std::move(respuesta.cuerpo)};
  };
  return std::shared_ptr<const shell::ContextoDeAplicacion>(std::move(contexto));
}

}  // namespace velmor
