// The adapter between WebKit's private-scheme requests and the embedded files: the request
// is answered on a worker of GLib's thread pool and the response handed back to WebKit on
// the main context, where WebKit expects it.
#include <libsoup/soup.h>

#include <string>
#include <utility>

#include "config/ajustes.hpp"
#include "shell/nucleo.hpp"

namespace velmor::shell {
namespace {

struct Trabajo {
  ServidorDeRecursos servir;
  std::string url;
  RespuestaDeRecurso respuesta;
};

void responder_en_segundo_plano(GTask* tarea, gpointer /*fuente*/, gpointer datos,
                                GCancellable* /*cancelable*/) {
  auto* trabajo = static_cast<Trabajo*>(datos);
  trabajo->respuesta = trabajo->servir(trabajo->url);
  g_task_return_boolean(tarea, TRUE);
}

void entregar_respuesta(GObject* fuente, GAsyncResult* resultado, gpointer /*datos*/) {
  auto* peticion = WEBKIT_URI_SCHEME_REQUEST(fuente);
  auto* trabajo = static_cast<Trabajo*>(g_task_get_task_data(G_TASK(resultado)));
  RespuestaDeRecurso& respuesta = trabajo->respuesta;

  g_autoptr(GBytes) cuerpo = g_bytes_new(respuesta.cuerpo.data(), respuesta.cuerpo.size());
  g_autoptr(GInputStream) flujo = g_memory_input_stream_new_from_bytes(cuerpo);
  g_autoptr(WebKitURISchemeResponse) contestacion =
      webkit_uri_scheme_response_new(flujo, static_cast<gint64>(respuesta.cuerpo.size()));
  webkit_uri_scheme_response_set_status(contestacion, static_cast<guint>(respuesta.estado),
                                        nullptr);
  SoupMessageHeaders* cabeceras = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [nombre, valor] : respuesta.cabeceras) {
    if (g_ascii_strcasecmp(nombre.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(contestacion, valor.c_str());
    }
    soup_message_headers_append(cabeceras, nombre.c_str(), valor.c_str());
  }
  // The response takes the header list over.
  webkit_uri_scheme_response_set_http_headers(contestacion, cabeceras);
  webkit_uri_scheme_request_finish_with_response(peticion, contestacion);
}

void servir_recurso(WebKitURISchemeRequest* peticion, gpointer datos) {
  auto* nucleo = static_cast<Nucleo*>(datos);
  auto* trabajo = new Trabajo{
      nucleo->contexto().servir_recurso, webkit_uri_scheme_request_get_uri(peticion), {}};
  // The task keeps itself alive until its callback has run.
  g_autoptr(GTask) tarea = g_task_new(peticion, nullptr, entregar_respuesta, nullptr);
  g_task_set_task_data(tarea, trabajo, [](gpointer d) { delete static_cast<Trabajo*>(d); });
  g_task_run_in_thread(tarea, responder_en_segundo_plano);
}

}  // namespace

void Nucleo::registrar_esquema_privado() {
  if (esquema_registrado_ || !contexto_->servir_recurso)
    return;
  esquema_registrado_ = true;
  const std::string esquema(config::esquema_privado);
  // Secure, so that its pages are secure contexts; CORS-enabled, so that the launch page's
  // fonts and images load the way an https origin's would.
  WebKitSecurityManager* seguridad = webkit_web_context_get_security_manager(contexto_web_.get());
  webkit_security_manager_register_uri_scheme_as_secure(seguridad, esquema.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(seguridad, esquema.c_str());
  webkit_web_context_register_uri_scheme(contexto_web_.get(), esquema.c_str(), servir_recurso, this,
                                         nullptr);
}

}  // namespace velmor::shell
