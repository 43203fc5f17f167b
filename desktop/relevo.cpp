#include "desktop/relevo.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "config/ajustes.hpp"
#include "shell/nucleo.hpp"
#include "url/url.hpp"

namespace velmor::desktop {
namespace {

// How long the hand-over waits at most for the process while it starts. Starting a web
// process takes a third of a second here, and a few times that on a loaded machine, where a
// new one would take as long; one that has not come up by this time is not coming, and the
// navigation then goes ahead as it would have without it.
constexpr guint espera_maxima_ms = 5000;

// How long the process stays ready for a hand-over that does not come. The probe gives up
// after eight seconds; past this the launch page is showing that there is no network, and the
// process is not kept waiting for it to come back.
constexpr guint vida_sin_relevo_ms = 10000;

// The engine takes a page's process into its cache only after asking the process whether it
// still answers, a moment after the page has gone: a navigation decided before the answer
// would start a process of its own and leave this one idle in the cache. The answer comes as
// slowly as the process came up: a fifth of that time, within these bounds, has been enough
// from an idle machine to one running three times as many processes as it has cores.
constexpr gint64 asentamiento_minimo_us = 50000;
constexpr gint64 asentamiento_maximo_us = 400000;

enum class Estado {
  antes,       // the launch page has not arrived yet
  arrancando,  // the hidden page is loading in a process of its own
  asentando,   // the hidden page is gone; its process is on its way into the engine's cache
  listo,       // the process waits in the cache for the hand-over
  hecho,       // used, or given up: nothing more to do
};

struct Relevo {
  shell::Nucleo* nucleo = nullptr;
  Estado estado = Estado::antes;
  shell::Ref<WebKitWebView> oculta;
  shell::Conexion al_cargar_oculta;
  shell::Conexion al_caer_oculta;
  shell::Ref<WebKitPolicyDecision> retenida;
  gint64 creado_us = 0;    // when the window's web view was about to ask for the launch page
  gint64 arranque_us = 0;  // when the hidden page was asked for
  guint plazo = 0;         // the one timer of the current state

  // With the window's web view: a navigation still held is the view's no longer.
  ~Relevo() {
    quitar_el_plazo();
    abandonar_la_oculta();
  }

  void quitar_el_plazo() {
    if (plazo != 0)
      g_source_remove(std::exchange(plazo, 0U));
  }

  void poner_el_plazo(guint ms, void (*al_vencer)(Relevo&)) {
    quitar_el_plazo();
    struct Vencimiento {
      Relevo* relevo;
      void (*al_vencer)(Relevo&);
    };
    plazo = g_timeout_add_full(
        G_PRIORITY_DEFAULT, ms,
        [](gpointer datos) -> gboolean {
          auto* vencimiento = static_cast<Vencimiento*>(datos);
          vencimiento->relevo->plazo = 0;
          vencimiento->al_vencer(*vencimiento->relevo);
          return G_SOURCE_REMOVE;
        },
        new Vencimiento{this, al_vencer},
        [](gpointer datos) { delete static_cast<Vencimiento*>(datos); });
  }

  // A hidden page that will not be used ends with its process, so that no spare process is
  // left behind in the cache.
  void abandonar_la_oculta() {
    al_cargar_oculta.desconectar();
    al_caer_oculta.desconectar();
    if (oculta) {
      webkit_web_view_terminate_web_process(oculta.get());
      oculta.reset();
    }
  }

  // The page goes, and with no page left its process goes into the engine's cache, kept for
  // the next navigation to the application's site.
  void soltar_la_oculta() {
    al_cargar_oculta.desconectar();
    al_caer_oculta.desconectar();
    oculta.reset();
    estado = Estado::asentando;
    const gint64 asentamiento = std::clamp((g_get_monotonic_time() - arranque_us) / 5,
                                           asentamiento_minimo_us, asentamiento_maximo_us);
    poner_el_plazo(static_cast<guint>(asentamiento / 1000), [](Relevo& relevo) {
      if (relevo.retenida) {
        relevo.terminar();
        return;
      }
      relevo.estado = Estado::listo;
      relevo.poner_el_plazo(vida_sin_relevo_ms, [](Relevo& relevo) { relevo.desalojar(); });
    });
  }

  // No hand-over came: the engine's cache lets its processes go with the memory caches of the
  // session, and that is the one way to reach it (the launch page's own process loses only
  // what it loaded from the program itself).
  void desalojar() {
    estado = Estado::hecho;
    webkit_website_data_manager_clear(
        webkit_network_session_get_website_data_manager(nucleo->sesion_de_red()),
        WEBKIT_WEBSITE_DATA_MEMORY_CACHE, 0, nullptr, nullptr, nullptr);
  }

  // Nothing more to do: the held navigation, if any, goes ahead.
  void terminar() {
    estado = Estado::hecho;
    quitar_el_plazo();
    abandonar_la_oculta();
    if (retenida) {
      auto decision = std::move(retenida);
      retenida.reset();
      webkit_policy_decision_use(decision.get());
    }
  }
};

void al_cargar_la_oculta(WebKitWebView* /*vista*/, WebKitLoadEvent evento, gpointer datos) {
  auto* relevo = static_cast<Relevo*>(datos);
  if (evento == WEBKIT_LOAD_FINISHED && relevo->estado == Estado::arrancando)
    relevo->soltar_la_oculta();
}

// Its process gone before the hand-over: nothing to wait for.
void al_caer_la_oculta(WebKitWebView* /*vista*/, WebKitWebProcessTerminationReason /*razon*/,
                       gpointer datos) {
  static_cast<Relevo*>(datos)->terminar();
}

void arrancar(Relevo& relevo) {
  relevo.estado = Estado::arrancando;
  relevo.arranque_us = g_get_monotonic_time();
  auto ajustes = shell::Ref<WebKitSettings>::adoptar(webkit_settings_new());
  webkit_settings_set_enable_javascript(ajustes.get(), FALSE);
  auto* vista = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", relevo.nucleo->contexto_web(), "network-session",
      relevo.nucleo->sesion_de_red(), "settings", ajustes.get(), nullptr));
  relevo.oculta = shell::Ref<WebKitWebView>::adoptar(WEBKIT_WEB_VIEW(g_object_ref_sink(vista)));
  relevo.al_cargar_oculta = shell::conectar(vista, "load-changed", al_cargar_la_oculta, &relevo);
  relevo.al_caer_oculta =
      shell::conectar(vista, "web-process-terminated", al_caer_la_oculta, &relevo);
  const std::string direccion(config::direccion_de_la_aplicacion);
  webkit_web_view_load_alternate_html(vista, "", direccion.c_str(), direccion.c_str());
}

void al_cargar_la_ventana(WebKitWebView* vista, WebKitLoadEvent evento, gpointer datos) {
  auto* relevo = static_cast<Relevo*>(datos);
  if (evento != WEBKIT_LOAD_COMMITTED || relevo->estado != Estado::antes)
    return;
  const char* uri = webkit_web_view_get_uri(vista);
  const std::string_view direccion = uri == nullptr ? "" : uri;
  // The launch page is in: its own process is up, and its probe is about to leave.
  if (direccion.starts_with(config::origen_privado) &&
      direccion.substr(config::origen_privado.size()).starts_with('/'))
    arrancar(*relevo);
}

bool retener(Relevo& relevo, const url::Url& url, WebKitPolicyDecision* decision) {
  // A later navigation replaces one still held, as it would have replaced it in the engine.
  if (relevo.retenida) {
    auto anterior = std::move(relevo.retenida);
    relevo.retenida.reset();
    webkit_policy_decision_ignore(anterior.get());
  }
  if (relevo.estado == Estado::antes || relevo.estado == Estado::hecho ||
      url.origin() != config::origen_de_la_aplicacion)
    return false;
  if (relevo.estado == Estado::listo) {
    // The process is in the cache: the navigation takes it now.
    relevo.estado = Estado::hecho;
    relevo.quitar_el_plazo();
    return false;
  }
  // Held only when that is sooner than a process started now: when the hidden page's head
  // start is more than the moment its process will then take to reach the cache. The launch
  // page's own process took as long to come up as this one will.
  const gint64 ahora = g_get_monotonic_time();
  if (relevo.estado == Estado::arrancando &&
      (ahora - relevo.arranque_us) * 5 < relevo.arranque_us - relevo.creado_us) {
    relevo.terminar();
    return false;
  }
  // Held until the process is in the cache: for the rest of its start, or of its way in.
  relevo.retenida = shell::Ref<WebKitPolicyDecision>::compartir(decision);
  if (relevo.estado == Estado::arrancando && relevo.plazo == 0)
    relevo.poner_el_plazo(espera_maxima_ms, [](Relevo& relevo) { relevo.terminar(); });
  return true;
}

}  // namespace

void preparar_el_relevo(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro) {
  auto* relevo = new Relevo;
  relevo->nucleo = &nucleo;
  relevo->creado_us = g_get_monotonic_time();
  // The view's data goes with the view, after the window's connections: decide-policy never
  // reaches the hook below once the relief is gone.
  g_object_set_data_full(G_OBJECT(registro.vista), "velmor-relevo", relevo,
                         [](gpointer datos) { delete static_cast<Relevo*>(datos); });
  registro.conexiones.push_back(
      shell::conectar(registro.vista, "load-changed", al_cargar_la_ventana, relevo));
  registro.retener_la_navegacion = [relevo](const url::Url& url, WebKitPolicyDecision* decision) {
    return retener(*relevo, url, decision);
  };
}

}  // namespace velmor::desktop
