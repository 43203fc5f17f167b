#include "desktop/tropiezos.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/avisos.hpp"
#include "shell/mundo.hpp"
#include "shell/nucleo.hpp"
#include "url/url.hpp"

namespace velmor::desktop {
namespace {

using namespace std::chrono_literals;

// How long a reload waits at most for the previous web process to be reaped, and how often it
// looks.
constexpr auto espera_maxima_de_recogida = 3000ms;
constexpr auto intervalo_de_recogida = 100ms;

// A load of the main frame that receives nothing for this long, not the answer's first byte nor
// another byte of its body, has stopped: a service that went silent, a connection the network
// dropped without a word, a body that ends before its length. It is longer than the gaps of a
// link that is still alive (a connection that loses packets retries after 1, 2, 4 and 8 s) and
// nearly twice the launch page's 8 s for a whole answer to its probe, so a slow service still
// passes; and short enough that nobody is left long before a blank window.
constexpr auto tiempo_sin_progreso = 15000ms;

// The launch page's mark when it comes back from a hand-over that led nowhere.
constexpr std::string_view marca_sin_salida = "?sin-salida";

// Per web view: the pending timers, removed with the web view.
struct Tropiezos {
  shell::RegistroDeVentana* registro = nullptr;
  guint vuelta = 0;   // a return to the first page that waits
  guint recarga = 0;  // a reload after a crash that waits
  std::chrono::steady_clock::time_point recarga_desde{};
  // The load that failed had already become the current page: the way back takes its place
  // in the history instead of coming after it.
  bool en_su_lugar = false;
  // The way back leads to the first page marked to wait before it tries again.
  bool sin_salida = false;

  // The main frame's load in progress, watched for progress until its document has arrived.
  guint sin_progreso = 0;
  bool detenida_sin_progreso = false;  // stopped by the window: it failed
  shell::Conexion fin_del_documento;

  // A server error page that is loaded again by itself while nobody touches it.
  guint reintento = 0;
  std::size_t reintentos = 0;
  bool recargada_sola = false;
  // The main frame's last answer was to a plain request: loading it again asks nothing twice.
  bool pedida_sin_mas = false;
  // The main document of the current load has been looked at for a body cut short.
  bool comprobado = false;
  // Reads of a main document's body in flight end with the web view.
  shell::Ref<GCancellable> cancelar = shell::Ref<GCancellable>::adoptar(g_cancellable_new());

  ~Tropiezos() {
    g_cancellable_cancel(cancelar.get());
    for (guint fuente : {vuelta, recarga, sin_progreso, reintento}) {
      if (fuente != 0)
        g_source_remove(fuente);
    }
  }
};

void quitar(guint& fuente) {
  if (fuente != 0)
    g_source_remove(std::exchange(fuente, 0U));
}

shell::FalloDeCarga clasificar(const GError* error, Tropiezos& t) {
  // The window stopped it for want of progress: it found no answer.
  if (std::exchange(t.detenida_sin_progreso, false))
    return shell::FalloDeCarga::sin_respuesta;
  if (error == nullptr)
    return shell::FalloDeCarga::sin_respuesta;
  // A load the program or the page stopped, or that a newer load replaced.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return shell::FalloDeCarga::cancelada;
  }
  // The window's own refusals: a navigation handed out or cut, a response it would not show,
  // a download it never starts. The page stays as it was.
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) {
    return shell::FalloDeCarga::por_la_politica;
  }
  // Everything else, whatever the layer that reported it (the network, the resolver, TLS,
  // a certificate that is not accepted), left the window without a page.
  return shell::FalloDeCarga::sin_respuesta;
}

// True while the page the window shows (not the one being loaded) is the first page.
bool en_la_primera_pagina(const Tropiezos& t) {
  WebKitBackForwardListItem* actual = webkit_back_forward_list_get_current_item(
      webkit_web_view_get_back_forward_list(t.registro->vista));
  const char* uri = actual == nullptr ? nullptr : webkit_back_forward_list_item_get_uri(actual);
  if (uri == nullptr)
    return true;  // nothing shown yet: the first page is the first load
  const std::string_view primera = t.registro->primera_pagina;
  const std::string_view texto = uri;
  return texto.substr(0, texto.find_first_of("?#")) == primera;
}

void al_sustituir(GObject* vista, GAsyncResult* resultado, gpointer datos) {
  std::unique_ptr<std::string> primera(static_cast<std::string*>(datos));
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) valor =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(vista), resultado, &error);
  // A page that could not run it (none is left, or it is stuck) is simply left behind.
  if (error != nullptr && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vista), primera->c_str());
  }
}

void volver_al_inicio(Tropiezos& t) {
  WebKitWebView* vista = t.registro->vista;
  std::string primera = t.registro->primera_pagina;
  if (std::exchange(t.sin_salida, false))
    primera += marca_sin_salida;
  if (!std::exchange(t.en_su_lugar, false)) {
    webkit_web_view_load_uri(vista, primera.c_str());
    return;
  }
  // Going back from the launch page must not lead to the half page that failed, so the launch
  // page replaces it, from the shell's own script world, where the page cannot interfere.
  const std::string guion = "location.replace(\"" + primera + "\")";
  webkit_web_view_evaluate_javascript(vista, guion.c_str(), -1, shell::mundo_de_scripts_propio,
                                      nullptr, nullptr, al_sustituir, new std::string(primera));
}

gboolean al_cumplirse_la_vuelta(gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  t->vuelta = 0;
  volver_al_inicio(*t);
  return G_SOURCE_REMOVE;
}

// What follows a load of the main frame that failed. `en_la_pagina`: the load had already
// become the page the window shows.
void tras_el_fallo(Tropiezos& t, const url::Url& direccion, shell::FalloDeCarga fallo,
                   bool en_la_pagina) {
  const shell::TrasElFallo tras = t.registro->al_fallar_la_carga(direccion, fallo);
  using Que = shell::TrasElFallo::Que;
  if (tras.que == Que::quedarse)
    return;
  if (t.vuelta != 0)
    return;  // already on the way back
  t.sin_salida = tras.que == Que::esperar_en_el_inicio;
  // The launch page that waits takes its own place: nothing of it stays behind in the history.
  t.en_su_lugar = en_la_pagina || t.sin_salida;
  // Not from inside the signal: the load that failed is still being wound up.
  t.vuelta = g_timeout_add(static_cast<guint>(tras.espera.count()), al_cumplirse_la_vuelta, &t);
}

gboolean al_cargar_mal(WebKitWebView* /*vista*/, WebKitLoadEvent evento, const char* uri,
                       GError* error, gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  quitar(t->sin_progreso);
  t->fin_del_documento.desconectar();
  shell::FalloDeCarga fallo = clasificar(error, *t);
  // Whatever happens next, WebKit's error page is never shown.
  if (uri == nullptr || t->registro->al_fallar_la_carga == nullptr)
    return TRUE;
  auto direccion = url::parse(uri);
  if (!direccion)
    return TRUE;
  // The launch page handed over and the window itself refused where that led: the launch page
  // is still what the window shows, and it has stopped trying.
  if (fallo == shell::FalloDeCarga::por_la_politica && evento == WEBKIT_LOAD_STARTED &&
      en_la_primera_pagina(*t)) {
    fallo = shell::FalloDeCarga::entrega_sin_salida;
  }
  tras_el_fallo(*t, *direccion, fallo, evento == WEBKIT_LOAD_COMMITTED);
  return TRUE;
}

gboolean al_no_progresar(gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  t->sin_progreso = 0;
  t->fin_del_documento.desconectar();
  // Stopping it ends the load as failed; its handler then treats it as unanswered.
  t->detenida_sin_progreso = true;
  webkit_web_view_stop_loading(t->registro->vista);
  return G_SOURCE_REMOVE;
}

void esperar_progreso(Tropiezos& t) {
  quitar(t.sin_progreso);
  t.sin_progreso =
      g_timeout_add(static_cast<guint>(tiempo_sin_progreso.count()), al_no_progresar, &t);
}

void al_progresar(WebKitWebView* /*vista*/, GParamSpec* /*propiedad*/, gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  if (t->sin_progreso != 0)
    esperar_progreso(*t);
}

// A main document whose body ended before the length its answer gave: a connection that an
// HTTP/1.0 server closed early ends that way without an error. It is looked at once it has
// arrived, when its answer gave its length as it travelled (not compressed).
struct Comprobacion {
  Tropiezos* t;
  shell::Ref<GCancellable> cancelar;
  std::string uri;
  guint64 largo;
};

void al_leer_el_documento(GObject* recurso, GAsyncResult* resultado, gpointer datos) {
  std::unique_ptr<Comprobacion> comprobacion(static_cast<Comprobacion*>(datos));
  gsize largo = 0;
  g_autoptr(GError) error = nullptr;
  g_autofree guchar* cuerpo =
      webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(recurso), resultado, &largo, &error);
  if (error != nullptr || g_cancellable_is_cancelled(comprobacion->cancelar.get()))
    return;  // the web view is gone, or the page with it
  Tropiezos& t = *comprobacion->t;
  const char* actual = webkit_web_view_get_uri(t.registro->vista);
  if (largo >= comprobacion->largo || actual == nullptr || comprobacion->uri != actual ||
      t.registro->al_fallar_la_carga == nullptr) {
    return;
  }
  if (auto direccion = url::parse(comprobacion->uri))
    tras_el_fallo(t, *direccion, shell::FalloDeCarga::sin_respuesta, true);
}

bool viaja_comprimida(WebKitURIResponse* respuesta) {
  SoupMessageHeaders* cabeceras = webkit_uri_response_get_http_headers(respuesta);
  const char* codificacion =
      cabeceras == nullptr ? nullptr : soup_message_headers_get_one(cabeceras, "Content-Encoding");
  return codificacion != nullptr && g_ascii_strcasecmp(codificacion, "identity") != 0;
}

void comprobar_el_documento(Tropiezos* t, WebKitWebResource* recurso) {
  if (std::exchange(t->comprobado, true))
    return;
  WebKitURIResponse* respuesta = webkit_web_resource_get_response(recurso);
  const guint64 largo =
      respuesta == nullptr ? 0 : webkit_uri_response_get_content_length(respuesta);
  const char* uri = webkit_web_resource_get_uri(recurso);
  if (largo == 0 || uri == nullptr || t->vuelta != 0 || viaja_comprimida(respuesta))
    return;
  auto* comprobacion = new Comprobacion{t, t->cancelar, uri, largo};
  webkit_web_resource_get_data(recurso, t->cancelar.get(), al_leer_el_documento, comprobacion);
}

// Once the main document has arrived, what the page loads besides is the page's affair.
void al_llegar_el_documento(WebKitWebResource* recurso, gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  quitar(t->sin_progreso);
  t->fin_del_documento.desconectar();
  comprobar_el_documento(t, recurso);
}

gboolean al_cumplirse_el_reintento(gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  t->reintento = 0;
  ++t->reintentos;
  t->recargada_sola = true;
  webkit_web_view_reload(t->registro->vista);
  return G_SOURCE_REMOVE;
}

// Sees the main frame's answer before the window decides on it, and leaves the decision to the
// handlers after it.
gboolean al_ver_la_respuesta(WebKitWebView* /*vista*/, WebKitPolicyDecision* decision,
                             WebKitPolicyDecisionType tipo, gpointer datos) {
  if (tipo != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE;
  auto* respuesta = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (webkit_response_policy_decision_is_main_frame_main_resource(respuesta) == FALSE)
    return FALSE;
  WebKitURIRequest* peticion = webkit_response_policy_decision_get_request(respuesta);
  const char* metodo = peticion == nullptr ? nullptr : webkit_uri_request_get_http_method(peticion);
  // WebKit leaves the method unset for a plain GET.
  static_cast<Tropiezos*>(datos)->pedida_sin_mas =
      metodo == nullptr || std::string_view(metodo) == "GET";
  return FALSE;
}

// An answer that is a page of the service's own errors, shown as it came. Only the answer to a
// plain request is asked for again by itself: loading again the answer to a form would send
// the form again.
void tras_la_respuesta(Tropiezos& t, WebKitWebView* vista) {
  if (!std::exchange(t.recargada_sola, false))
    t.reintentos = 0;
  if (!std::exchange(t.pedida_sin_mas, false))
    return;
  WebKitWebResource* recurso = webkit_web_view_get_main_resource(vista);
  WebKitURIResponse* respuesta =
      recurso == nullptr ? nullptr : webkit_web_resource_get_response(recurso);
  const char* uri = webkit_web_view_get_uri(vista);
  if (respuesta == nullptr || uri == nullptr || t.registro->al_recibir_un_error == nullptr)
    return;
  auto direccion = url::parse(uri);
  if (!direccion)
    return;
  const auto espera = t.registro->al_recibir_un_error(
      *direccion, static_cast<int>(webkit_uri_response_get_status_code(respuesta)), t.reintentos);
  if (!espera)
    return;
  t.reintento = g_timeout_add(static_cast<guint>(espera->count()), al_cumplirse_el_reintento, &t);
}

void al_cambiar_la_carga(WebKitWebView* vista, WebKitLoadEvent evento, gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  switch (evento) {
    case WEBKIT_LOAD_STARTED:
      // Whoever started it, a new load replaces the page that was waiting to be tried again.
      quitar(t->reintento);
      t->fin_del_documento.desconectar();
      t->comprobado = false;
      esperar_progreso(*t);
      break;
    case WEBKIT_LOAD_REDIRECTED:
      esperar_progreso(*t);
      break;
    case WEBKIT_LOAD_COMMITTED:
      if (WebKitWebResource* recurso = webkit_web_view_get_main_resource(vista)) {
        esperar_progreso(*t);
        t->fin_del_documento = shell::conectar(recurso, "finished", al_llegar_el_documento, t);
      } else {
        quitar(t->sin_progreso);
      }
      tras_la_respuesta(*t, vista);
      break;
    case WEBKIT_LOAD_FINISHED:
      quitar(t->sin_progreso);
      t->fin_del_documento.desconectar();
      // The document may have arrived before the window heard of its page.
      if (WebKitWebResource* recurso = webkit_web_view_get_main_resource(vista))
        comprobar_el_documento(t, recurso);
      break;
  }
}

// A key, a click, a scroll or a touch on the page: the user is there, and a page that is being
// tried again by itself is left to them.
gboolean al_tocar(GtkEventControllerLegacy* /*controlador*/, GdkEvent* evento, gpointer datos) {
  switch (gdk_event_get_event_type(evento)) {
    case GDK_KEY_PRESS:
    case GDK_BUTTON_PRESS:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
      quitar(static_cast<Tropiezos*>(datos)->reintento);
      break;
    default:
      break;
  }
  return FALSE;
}

gboolean al_cumplirse_la_recarga(gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  t->recarga = 0;
  if (queda_un_proceso_por_recoger() &&
      std::chrono::steady_clock::now() - t->recarga_desde < espera_maxima_de_recogida) {
    t->recarga = g_timeout_add(static_cast<guint>(intervalo_de_recogida.count()),
                               al_cumplirse_la_recarga, t);
    return G_SOURCE_REMOVE;
  }
  webkit_web_view_reload(t->registro->vista);
  return G_SOURCE_REMOVE;
}

void empezar_de_nuevo(Tropiezos& t) {
  if (t.registro->al_empezar_de_nuevo)
    t.registro->al_empezar_de_nuevo();
  volver_al_inicio(t);
}

void al_caer_el_contenido(WebKitWebView* /*vista*/, WebKitWebProcessTerminationReason /*motivo*/,
                          gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  quitar(t->sin_progreso);
  quitar(t->reintento);
  t->fin_del_documento.desconectar();
  if (t->recarga != 0)
    return;  // a reload is already waiting
  quitar(t->vuelta);
  const shell::TrasLaCaida tras = t->registro->al_caer_el_contenido
                                      ? t->registro->al_caer_el_contenido()
                                      : shell::TrasLaCaida{};
  if (tras.que == shell::TrasLaCaida::Que::detenerse) {
    // Nothing runs while the notice waits: no web process, no timer.
    mostrar_detenido(*t->registro, [t] { empezar_de_nuevo(*t); });
    return;
  }
  t->recarga_desde = std::chrono::steady_clock::now() + tras.espera;
  t->recarga = g_timeout_add(static_cast<guint>(tras.espera.count()), al_cumplirse_la_recarga, t);
}

std::vector<int> hijos_de(int pid) {
  std::vector<int> hijos;
  std::error_code error;
  const std::filesystem::path tareas = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& tarea : std::filesystem::directory_iterator(tareas, error)) {
    std::ifstream fichero(tarea.path() / "children");
    int hijo = 0;
    while (fichero >> hijo)
      hijos.push_back(hijo);
  }
  return hijos;
}

char estado_de(int pid) {
  std::ifstream fichero("/proc/" + std::to_string(pid) + "/stat");
  std::string linea;
  std::getline(fichero, linea);
  // pid (name) S ...: the name may hold spaces and brackets, the state follows the last ')'.
  const auto cierre = linea.rfind(')');
  return cierre == std::string::npos || cierre + 2 >= linea.size() ? '?' : linea[cierre + 2];
}

}  // namespace

bool queda_un_proceso_por_recoger() {
  std::vector<int> pendientes = hijos_de(static_cast<int>(getpid()));
  for (std::size_t i = 0; i < pendientes.size() && i < 256; ++i) {
    const char estado = estado_de(pendientes[i]);
    if (estado == 'Z' || estado == 'X')
      return true;
    for (int nieto : hijos_de(pendientes[i]))
      pendientes.push_back(nieto);
  }
  return false;
}

void vigilar_tropiezos(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  auto* t = new Tropiezos{};
  t->registro = &registro;
  WebKitWebView* vista = registro.vista;
  g_object_set_data_full(G_OBJECT(vista), "velmor-tropiezos", t,
                         [](gpointer datos) { delete static_cast<Tropiezos*>(datos); });
  registro.conexiones.push_back(shell::conectar(vista, "load-failed", al_cargar_mal, t));
  registro.conexiones.push_back(
      shell::conectar(vista, "web-process-terminated", al_caer_el_contenido, t));
  registro.conexiones.push_back(shell::conectar(vista, "load-changed", al_cambiar_la_carga, t));
  registro.conexiones.push_back(shell::conectar(vista, "decide-policy", al_ver_la_respuesta, t));
  registro.conexiones.push_back(
      shell::conectar(vista, "notify::estimated-load-progress", al_progresar, t));
  // Before the page, so that a page that takes every event still counts as touched.
  GtkEventController* toques = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(toques, GTK_PHASE_CAPTURE);
  registro.conexiones.push_back(shell::conectar(toques, "event", al_tocar, t));
  gtk_widget_add_controller(GTK_WIDGET(vista), toques);
}

}  // namespace velmor::desktop
