#include "desktop/vista_web.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "desktop/selector_de_ficheros.hpp"
#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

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
