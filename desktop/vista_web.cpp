#include "desktop/vista_web.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "desktop/selector_de_ficheros.hpp"
#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

// One window's microphone question. It belongs to the web view (it dies with it): requests
// that arrive while the question is open wait for the same answer, and a question still open
// when the view goes is destroyed with it, its requests unanswered (WebKit denies them).
struct PreguntaDelMicrofono {
  shell::Nucleo* nucleo = nullptr;
  shell::RegistroDeVentana* registro = nullptr;
  std::vector<shell::Ref<WebKitPermissionRequest>> pendientes;
  GtkWindow* dialogo = nullptr;  // weak: the question while it is open
  // The answer of this run when it could not be kept on disk: it still holds until the end.
  RespuestaDelUsuario de_esta_sesion = RespuestaDelUsuario::sin_preguntar;

  ~PreguntaDelMicrofono() {
    if (dialogo != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(dialogo), reinterpret_cast<gpointer*>(&dialogo));
      gtk_window_destroy(dialogo);
    }
  }

  std::string ruta() const {
    g_autofree char* ruta = g_build_filename(nucleo->carpeta_de_datos().c_str(),
                                             std::string(fichero_de_la_respuesta).c_str(), nullptr);
    return ruta;
  }

  RespuestaDelUsuario guardada() const {
    const RespuestaDelUsuario en_disco = leer_respuesta(ruta());
    return en_disco == RespuestaDelUsuario::sin_preguntar ? de_esta_sesion : en_disco;
  }
};

void responder(WebKitPermissionRequest* peticion, bool conceder) {
  if (conceder) {
    webkit_permission_request_allow(peticion);
  } else {
    webkit_permission_request_deny(peticion);
  }
}

void al_contestar_la_pregunta(GtkDialog* dialogo, int respuesta, gpointer datos) {
  auto* pregunta = static_cast<PreguntaDelMicrofono*>(datos);
  RespuestaDelUsuario dada = RespuestaDelUsuario::sin_preguntar;
  if (respuesta == GTK_RESPONSE_ACCEPT) {
    dada = RespuestaDelUsuario::permitido;
  } else if (respuesta == GTK_RESPONSE_REJECT) {
    dada = RespuestaDelUsuario::denegado;
  }
  // Closed without a choice (Escape, the close button): refused this time, asked again later.
  // A session kept in memory writes nothing to disk, this answer included.
  const bool en_memoria = pregunta->nucleo->modo_de_datos() == shell::ModoDeDatos::en_memoria;
  if (dada != RespuestaDelUsuario::sin_preguntar &&
      (en_memoria || !guardar_respuesta(pregunta->ruta(), dada))) {
    pregunta->de_esta_sesion = dada;
  }
  auto pendientes = std::move(pregunta->pendientes);
  pregunta->pendientes.clear();
  for (const auto& peticion : pendientes)
    responder(peticion.get(), dada == RespuestaDelUsuario::permitido);
  gtk_window_destroy(GTK_WINDOW(dialogo));
}

void preguntar_por_el_microfono(PreguntaDelMicrofono& pregunta) {
  if (pregunta.dialogo != nullptr) {
    gtk_window_present(pregunta.dialogo);
    return;
  }
  const std::string& nombre = pregunta.nucleo->contexto().identidad.nombre;
  GtkWidget* dialogo = gtk_message_dialog_new(
      pregunta.registro->ventana,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s quiere usar el micrófono", nombre.c_str());
  // The answer is kept, so the question says how to take it back: there is no other place
  // where the user would learn it.
  std::string ruta = pregunta.ruta();
  if (const std::string casa = g_get_home_dir(); !casa.empty() && ruta.starts_with(casa + "/"))
    ruta = "~" + ruta.substr(casa.size());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialogo),
      "Para que puedas dictarle con la voz; las páginas no pueden usar la cámara ni ver la "
      "pantalla. La respuesta se recuerda: para que se vuelva a preguntar, borra %s.",
      ruta.c_str());
  gtk_window_set_title(GTK_WINDOW(dialogo), "Micrófono");
  gtk_dialog_add_button(GTK_DIALOG(dialogo), "_No permitir", GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialogo), "_Permitir", GTK_RESPONSE_ACCEPT);
  g_signal_connect(dialogo, "response", G_CALLBACK(al_contestar_la_pregunta), &pregunta);
  pregunta.dialogo = GTK_WINDOW(dialogo);
  g_object_add_weak_pointer(G_OBJECT(dialogo), reinterpret_cast<gpointer*>(&pregunta.dialogo));
  gtk_window_present(pregunta.dialogo);
}

gboolean al_pedir_medios(WebKitWebView* /*vista*/, WebKitPermissionRequest* peticion,
                         gpointer datos) {
  // Other permission requests keep WebKit's own answer.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(peticion))
    return FALSE;
  auto* pregunta = static_cast<PreguntaDelMicrofono*>(datos);
  auto* medios = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(peticion);
  const bool audio = webkit_user_media_permission_is_for_audio_device(medios);
  const bool video = webkit_user_media_permission_is_for_video_device(medios);
  const bool pantalla = webkit_user_media_permission_is_for_display_device(medios);
  // The file is read only for a microphone request: the others never depend on it.
  const RespuestaDelUsuario guardada =
      audio && !video && !pantalla ? pregunta->guardada() : RespuestaDelUsuario::sin_preguntar;
  switch (decidir_captura(audio, video, pantalla, guardada)) {
    case DecisionDeCaptura::conceder:
      responder(peticion, true);
      break;
    case DecisionDeCaptura::denegar:
      responder(peticion, false);
      break;
    case DecisionDeCaptura::preguntar:
      pregunta->pendientes.push_back(shell::Ref<WebKitPermissionRequest>::compartir(peticion));
      preguntar_por_el_microfono(*pregunta);
      break;
  }
  return TRUE;
}

gboolean al_pedir_ficheros(WebKitWebView* /*vista*/, WebKitFileChooserRequest* peticion,
                           gpointer datos) {
  elegir_ficheros(static_cast<shell::RegistroDeVentana*>(datos)->ventana, peticion);
  return TRUE;
}

// Responses: what the web view can show is shown, even when the server sends it as an
// attachment (WebKit's own default would download it); what it cannot show is stopped, so
// the page stays as it was. Navigation actions are the shell's to decide.
gboolean al_decidir_respuesta(WebKitWebView* /*vista*/, WebKitPolicyDecision* decision,
                              WebKitPolicyDecisionType tipo, gpointer /*datos*/) {
  if (tipo != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE;
  if (webkit_response_policy_decision_is_mime_type_supported(
          WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// No dialog is ever shown. The page gets the answers of a browser that shows none: alert
// returns at once, confirm is false, prompt is null (no text is set), and leaving a page that
// asks before unloading is allowed.
gboolean al_pedir_dialogo(WebKitWebView* /*vista*/, WebKitScriptDialog* dialogo,
                          gpointer /*datos*/) {
  switch (webkit_script_dialog_get_dialog_type(dialogo)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialogo, FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialogo, TRUE);
      break;
    default:
      break;
  }
  return TRUE;
}

void al_empezar_descarga(WebKitNetworkSession* /*sesion*/, WebKitDownload* descarga,
                         gpointer /*datos*/) {
  // Cancelled before a destination is chosen, so no file is ever created.
  webkit_download_cancel(descarga);
}

}  // namespace

void configurar_vista_web(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro) {
  WebKitWebView* vista = registro.vista;
  WebKitSettings* ajustes = webkit_web_view_get_settings(vista);
  for (const AjusteDeVista& ajuste : ajustes_de_la_vista_web) {
    const std::string propiedad(ajuste.propiedad);
    g_object_set(ajustes, propiedad.c_str(), static_cast<gboolean>(ajuste.valor), nullptr);
  }
  const std::string ficheros(propiedad_de_ficheros_locales);
  g_object_set(ajustes, ficheros.c_str(),
               static_cast<gboolean>(nucleo.contexto().ajustes.acceso_a_ficheros_locales ==
                                     config::Interruptor::encendido),
               nullptr);
  auto* pregunta = new PreguntaDelMicrofono{&nucleo, &registro};
  g_object_set_data_full(G_OBJECT(vista), "velmor-pregunta-del-microfono", pregunta,
                         [](gpointer datos) { delete static_cast<PreguntaDelMicrofono*>(datos); });
  registro.conexiones.push_back(
      shell::conectar(vista, "permission-request", al_pedir_medios, pregunta));
  registro.conexiones.push_back(
      shell::conectar(vista, "run-file-chooser", al_pedir_ficheros, &registro));
  registro.conexiones.push_back(
      shell::conectar(vista, "decide-policy", al_decidir_respuesta, &registro));
  registro.conexiones.push_back(
      shell::conectar(vista, "script-dialog", al_pedir_dialogo, &registro));
}

void impedir_descargas(shell::Nucleo& nucleo) {
  g_signal_connect(nucleo.sesion_de_red(), "download-started", G_CALLBACK(al_empezar_descarga),
                   nullptr);
}

}  // namespace velmor::desktop
