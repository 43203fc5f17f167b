#include "desktop/permisos.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/consentimiento.hpp"
#include "desktop/notificaciones.hpp"
#include "desktop/pregunta.hpp"
#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

enum class Permiso { microfono, notificaciones };

std::string en_la_carpeta_de_datos(shell::Nucleo& nucleo, std::string_view fichero) {
  g_autofree char* ruta =
      g_build_filename(nucleo.carpeta_de_datos().c_str(), std::string(fichero).c_str(), nullptr);
  return ruta;
}

// The path as the user would type it: the answer is kept, so the question says how to take it
// back, there being no other place where the user would learn it.
std::string para_leer(const std::string& ruta) {
  const std::string casa = g_get_home_dir();
  if (casa.empty() || !ruta.starts_with(casa + "/"))
    return ruta;
  std::string corta = "~";
  corta.append(ruta, casa.size());
  return corta;
}

TextoDeLaPregunta texto_de(Permiso permiso, const std::string& nombre, const std::string& ruta) {
  switch (permiso) {
    case Permiso::microfono:
      return {"Micrófono", nombre + " quiere usar el micrófono",
              "Para que puedas dictarle con la voz; las páginas no pueden usar la cámara ni ver "
              "la pantalla. La respuesta se recuerda: para que se vuelva a preguntar, borra " +
                  para_leer(ruta) + "."};
    case Permiso::notificaciones:
      break;
  }
  return {"Notificaciones", nombre + " quiere avisarte de mensajes y citas",
          "Los avisos aparecen en el escritorio aunque la ventana no se vea; el interruptor de " +
              nombre +
              " en las notificaciones de la configuración del sistema los silencia. La respuesta "
              "se recuerda: para que se vuelva a preguntar, borra " +
              para_leer(ruta) + "."};
}

// One window's questions. It belongs to the web view (it dies with it). Requests that arrive
// while a question is open wait for the same answer; a question of the other kind waits for
// the first to be answered, so that there is never more than one on the window.
struct Permisos {
  shell::Nucleo* nucleo = nullptr;
  shell::RegistroDeVentana* registro = nullptr;
  RespuestaGuardada microfono;
  // The address of the document in the main frame, as of its commit: the engine passes on a
  // notification request from that document or from a frame of its own origin, never from a
  // frame of another one (measured), so this origin is the request's.
  std::string principal;
  struct Pendiente {
    Permiso permiso;
    shell::Ref<WebKitPermissionRequest> peticion;
  };
  std::vector<Pendiente> pendientes;
  std::unique_ptr<Pregunta> pregunta;
  Permiso preguntado = Permiso::microfono;

  Permisos(shell::Nucleo& n, shell::RegistroDeVentana& r)
      : nucleo(&n),
        registro(&r),
        microfono(en_la_carpeta_de_datos(n, fichero_de_la_respuesta),
                  n.modo_de_datos() == shell::ModoDeDatos::en_memoria ? Guardado::en_memoria
                                                                      : Guardado::en_disco) {}

  // Closed first, without an answer; the requests still held are refused by WebKit as they go.
  ~Permisos() { pregunta.reset(); }

  RespuestaGuardada& respuesta(Permiso permiso) {
    return permiso == Permiso::microfono ? microfono : respuesta_de_las_notificaciones(*nucleo);
  }

  void pedir(Permiso permiso, WebKitPermissionRequest* peticion) {
    pendientes.push_back({permiso, shell::Ref<WebKitPermissionRequest>::compartir(peticion)});
    if (pregunta != nullptr) {
      pregunta->presentar();
      return;
    }
    preguntar_lo_siguiente();
  }

  void preguntar_lo_siguiente() {
    if (pendientes.empty())
      return;
    // No question opens on a window that is going: its requests go unanswered.
    if (registro->liberada || gtk_widget_in_destruction(GTK_WIDGET(registro->ventana))) {
      olvidar();
      return;
    }
    preguntado = pendientes.front().permiso;
    const TextoDeLaPregunta texto =
        texto_de(preguntado, nucleo->contexto().identidad.nombre, respuesta(preguntado).ruta());
    pregunta = std::make_unique<Pregunta>(*nucleo, *registro, texto,
                                          [this, permiso = preguntado](Contestacion contestacion) {
                                            contestar(permiso, contestacion);
                                          });
  }

  void contestar(Permiso permiso, Contestacion contestacion) {
    pregunta.reset();
    // Closed without a choice: refused this time, kept nowhere. The engine refuses a repeated
    // microphone request of the same page by itself only when no user action made it
    // (measured); one from a click, as a dictation button makes, asks again. A notification
    // request is only ever made from a user action, and asks again every time.
    switch (contestacion) {
      case Contestacion::permitir:
        respuesta(permiso).guardar(RespuestaDelUsuario::permitido);
        break;
      case Contestacion::no_permitir:
        respuesta(permiso).guardar(RespuestaDelUsuario::denegado);
        break;
      case Contestacion::sin_contestar:
        break;
    }
    std::vector<Pendiente> resto;
    std::vector<shell::Ref<WebKitPermissionRequest>> contestadas;
    for (auto& pendiente : pendientes) {
      if (pendiente.permiso == permiso) {
        contestadas.push_back(std::move(pendiente.peticion));
      } else {
        resto.push_back(std::move(pendiente));
      }
    }
    pendientes = std::move(resto);
    for (const auto& peticion : contestadas) {
      if (contestacion == Contestacion::permitir) {
        webkit_permission_request_allow(peticion.get());
      } else {
        webkit_permission_request_deny(peticion.get());
      }
    }
    preguntar_lo_siguiente();
  }

  // The document that asked is gone: its question closes, and its requests are refused.
  void olvidar() {
    pregunta.reset();
    auto idas = std::move(pendientes);
    pendientes.clear();
    for (const auto& pendiente : idas)
      webkit_permission_request_deny(pendiente.peticion.get());
  }
};

void responder(WebKitPermissionRequest* peticion, DecisionDePermiso decision, Permiso permiso,
               Permisos& permisos) {
  switch (decision) {
    case DecisionDePermiso::conceder:
      webkit_permission_request_allow(peticion);
      break;
    case DecisionDePermiso::denegar:
      webkit_permission_request_deny(peticion);
      break;
    case DecisionDePermiso::preguntar:
      permisos.pedir(permiso, peticion);
      break;
  }
}

gboolean al_pedir_permiso(WebKitWebView* /*vista*/, WebKitPermissionRequest* peticion,
                          gpointer datos) {
  auto* permisos = static_cast<Permisos*>(datos);
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(peticion)) {
    auto* medios = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(peticion);
    const bool audio = webkit_user_media_permission_is_for_audio_device(medios);
    const bool video = webkit_user_media_permission_is_for_video_device(medios);
    const bool pantalla = webkit_user_media_permission_is_for_display_device(medios);
    // The file is read only for a microphone request: the others never depend on it.
    const RespuestaDelUsuario guardada = audio && !video && !pantalla
                                             ? permisos->microfono.leer()
                                             : RespuestaDelUsuario::sin_preguntar;
    responder(peticion, decidir_captura(audio, video, pantalla, guardada), Permiso::microfono,
              *permisos);
    return TRUE;
  }
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(peticion)) {
    const bool de_la_aplicacion = es_de_la_aplicacion(permisos->principal);
    const RespuestaDelUsuario guardada = de_la_aplicacion
                                             ? permisos->respuesta(Permiso::notificaciones).leer()
                                             : RespuestaDelUsuario::sin_preguntar;
    responder(peticion, decidir_notificaciones(de_la_aplicacion, guardada), Permiso::notificaciones,
              *permisos);
    return TRUE;
  }
  // Other permission requests keep WebKit's own answer.
  return FALSE;
}

// navigator.permissions.query({name: "notifications"}) says what a request would get, as
// Notification.permission does. (The engine turns "denied" into "prompt" for notifications on
// its way to the page, measured: that is the engine's choice, not this answer's.)
gboolean al_consultar_permiso(WebKitWebView* /*vista*/, WebKitPermissionStateQuery* consulta,
                              gpointer datos) {
  if (g_strcmp0(webkit_permission_state_query_get_name(consulta), "notifications") != 0)
    return FALSE;
  auto* permisos = static_cast<Permisos*>(datos);
  WebKitSecurityOrigin* origen = webkit_permission_state_query_get_security_origin(consulta);
  g_autofree char* texto = origen != nullptr ? webkit_security_origin_to_string(origen) : nullptr;
  const bool de_la_aplicacion = texto != nullptr && es_de_la_aplicacion(texto);
  WebKitPermissionState estado = WEBKIT_PERMISSION_STATE_DENIED;
  if (de_la_aplicacion) {
    switch (permisos->respuesta(Permiso::notificaciones).leer()) {
      case RespuestaDelUsuario::permitido:
        estado = WEBKIT_PERMISSION_STATE_GRANTED;
        break;
      case RespuestaDelUsuario::denegado:
        estado = WEBKIT_PERMISSION_STATE_DENIED;
        break;
      case RespuestaDelUsuario::sin_preguntar:
        estado = WEBKIT_PERMISSION_STATE_PROMPT;
        break;
    }
  }
  webkit_permission_state_query_finish(consulta, estado);
  return TRUE;
}

void al_cambiar_carga(WebKitWebView* vista, WebKitLoadEvent evento, gpointer datos) {
  if (evento != WEBKIT_LOAD_COMMITTED)
    return;
  auto* permisos = static_cast<Permisos*>(datos);
  permisos->olvidar();
  const char* uri = webkit_web_view_get_uri(vista);
  permisos->principal = uri != nullptr ? uri : "";
}

gboolean al_terminar_proceso_web(WebKitWebView* /*vista*/,
                                 WebKitWebProcessTerminationReason /*motivo*/, gpointer datos) {
  auto* permisos = static_cast<Permisos*>(datos);
  permisos->olvidar();
  permisos->principal.clear();
  return FALSE;
}

}  // namespace

void atender_permisos(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro) {
  auto* permisos = new Permisos(nucleo, registro);
  g_object_set_data_full(G_OBJECT(registro.vista), "velmor-permisos", permisos,
                         [](gpointer datos) { delete static_cast<Permisos*>(datos); });
  registro.conexiones.push_back(
      shell::conectar(registro.vista, "permission-request", al_pedir_permiso, permisos));
  registro.conexiones.push_back(
      shell::conectar(registro.vista, "query-permission-state", al_consultar_permiso, permisos));
  registro.conexiones.push_back(
      shell::conectar(registro.vista, "load-changed", al_cambiar_carga, permisos));
  registro.conexiones.push_back(
      shell::conectar(registro.vista, "web-process-terminated", al_terminar_proceso_web, permisos));
}

}  // namespace velmor::desktop
