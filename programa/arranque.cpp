#include "programa/arranque.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "config/ajustes.hpp"
#include "desktop/por_defecto.hpp"
#include "desktop/reapertura.hpp"
#include "programa/carpetas.hpp"
#include "programa/contexto_compilado.hpp"
#include "programa/hilo.hpp"
#include "programa/navegacion.hpp"
#include "programa/rumbo.hpp"
#include "shell/abridor.hpp"
#include "shell/extensiones.hpp"
#include "shell/fallo_de_arranque.hpp"

namespace velmor {
namespace {

[[noreturn]] void fallar_al_arrancar(const std::string& mensaje) {
  shell::fallar_al_arrancar(mensaje);
}

}  // namespace

void abrir_fuera(const url::Url& url, shell::Iniciativa iniciativa,
                 const shell::Manejador& aplicacion, Salidas& salidas) {
  // A local file is never handed out: a page could otherwise have the system open a document
  // or start a program from the user's disk. The shell's local-file scheme names local files
  // too.
  if (url.scheme() == "file" || url.scheme() == config::esquema_de_ficheros_locales)
    return;
  if (!salidas.dejar_salir(url.href(), iniciativa, Salidas::Reloj::now()))
    return;
  const std::string texto(url.href());
  (void)aplicacion.abridor().entregar_url(texto);
}

bool AlNavegar::operator()(const url::Url& url, shell::Iniciativa iniciativa) const {
  if (se_queda_dentro(url))
    return true;
  abrir_fuera(url, iniciativa, aplicacion, *salidas);
  return false;
}

// The hook takes its URL and the window features by value: it owns them for the call, and the
// features are released unread.
shell::RespuestaDeVentanaNueva AlPedirVentana::operator()(
    url::Url url,  // NOLINT(performance-unnecessary-value-param)
    shell::Iniciativa iniciativa, shell::CaracteristicasDeVentana /*caracteristicas*/) const {
  if (url.scheme() != "about")
    abrir_fuera(url, iniciativa, aplicacion, *salidas);
  return shell::RespuestaDeVentanaNueva::rechazar;
}

// The settings declare no window for the shell to make: this is the one window, made here so
// that its hooks are in place before its first load.
expected<void, Error> crear_ventana(const shell::Manejador& aplicacion) {
  shell::Manejador para_navegar = aplicacion;
  shell::Manejador para_ventanas = aplicacion;
  // The window's memory of its stumbles, shared by the hooks that read and reset it.
  struct Tropiezos {
    Recuento vueltas{std::chrono::minutes(1)};
    Recuento caidas{std::chrono::minutes(1)};
  };
  auto tropiezos = std::make_shared<Tropiezos>();
  // One bound for both hooks: a page reaches the desktop through either.
  auto salidas = std::make_shared<Salidas>();
  shell::DescripcionDeVentana descripcion{
      .etiqueta = "main",
      .primera_pagina = std::string(config::primera_pagina),
      .titulo = aplicacion.contexto().identidad.nombre,
      .tamano_interior = {1280, 840},
      .tamano_interior_minimo = {420, 560},
      .al_navegar = AlNavegar{std::move(para_navegar), salidas},
      .al_pedir_ventana = AlPedirVentana{std::move(para_ventanas), salidas},
      .al_fallar_la_carga =
          [tropiezos](const url::Url& direccion, shell::FalloDeCarga fallo) {
            return decidir_tras_el_fallo(direccion, fallo, tropiezos->vueltas, Reloj::now());
          },
      .al_caer_el_contenido =
          [tropiezos] { return decidir_tras_la_caida(tropiezos->caidas, Reloj::now()); },
      .al_recibir_un_error = decidir_tras_un_error,
      .al_empezar_de_nuevo =
          [tropiezos] {
            tropiezos->caidas.olvidar();
            tropiezos->vueltas.olvidar();
          },
  };
  return aplicacion.construir_ventana(std::move(descripcion));
}

void run() {
  arrancar(Arranque{});
}

void arrancar(Arranque arranque) {
  desktop::preparar_la_reapertura();
  shell::Constructor constructor = desktop::constructor_por_defecto();
  for (auto& configurar : arranque.configurar_vista) {
    constructor.extensiones().al_crear_vista_web.push_back(std::move(configurar));
  }
  constructor.registrar(std::make_unique<shell::Abridor>());
  constructor.al_preparar(crear_ventana);

  // Producing the context wants a deep stack, so it runs on a worker of its own.
  std::optional<ContextoProducido> producido;
  auto hilo =
      en_hilo_con_pila(pila_de_8_mib, [&] { producido = producir_contexto(arranque.tablas); });
  if (!hilo)
    fallar_al_arrancar("unable to create thread with 8MiB stack: " + hilo.error().mensaje);
  if (!producido || !*producido) {
    const std::string mensaje = producido ? producido->error().mensaje : "no context was produced";
    fallar_al_arrancar(mensaje + "\nthe generated application context panicked during creation");
  }

  // The folders come before anything of WebKit's: it cannot start on a data folder that is a
  // file, and a damaged store must be out of the way before it opens it.
  const std::string& identificador = (**producido)->ajustes.identificador;
  constructor.con_datos([datos = shell::carpeta_de_datos_de(identificador),
                         cache = shell::carpeta_de_cache_de(
                             identificador)]() -> expected<shell::DatosPreparados, Error> {
    VELMOR_TOMAR(carpetas, preparar_carpetas(datos, cache));
    shell::DatosPreparados preparados{.modo = carpetas.modo,
                                      .avisos = {},
                                      .queda_sitio = [datos] { return queda_sitio_en(datos); },
                                      .aviso_sin_sitio = aviso_sin_sitio};
    if (carpetas.modo == shell::ModoDeDatos::en_memoria)
      preparados.avisos.emplace_back(aviso_en_memoria);
    if (!carpetas.apartados.empty())
      preparados.avisos.emplace_back(aviso_almacen_rehecho);
    return preparados;
  });

  auto aplicacion = constructor.construir(std::move(**producido));
  if (!aplicacion)
    fallar_al_arrancar("no se pudo abrir Velmor: " + aplicacion.error().mensaje);
  aplicacion->ejecutar();
}

}  // namespace velmor
