#include "desktop/vista_web.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

// A file chooser the page is waiting on. It owns the request until the user answers.
struct Eleccion {
  shell::Ref<WebKitFileChooserRequest> peticion;
  shell::Ref<GtkFileChooserNative> selector;
};

void al_responder_el_selector(GtkNativeDialog* dialogo, gint respuesta, gpointer datos) {
  auto* eleccion = static_cast<Eleccion*>(datos);
  std::vector<std::string> rutas;
  if (respuesta == GTK_RESPONSE_ACCEPT) {
    auto ficheros =
        shell::Ref<GListModel>::adoptar(gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialogo)));
    const guint cuantos = ficheros ? g_list_model_get_n_items(ficheros.get()) : 0;
    for (guint i = 0; i < cuantos; ++i) {
      auto fichero = shell::Ref<GFile>::adoptar(G_FILE(g_list_model_get_item(ficheros.get(), i)));
      g_autofree char* ruta = g_file_get_path(fichero.get());
      if (ruta != nullptr)
        rutas.emplace_back(ruta);
    }
  }
  if (rutas.empty()) {
    webkit_file_chooser_request_cancel(eleccion->peticion.get());
  } else {
    std::vector<const char*> lista;
    lista.reserve(rutas.size() + 1);
    for (const std::string& ruta : rutas)
      lista.push_back(ruta.c_str());
    lista.push_back(nullptr);
    webkit_file_chooser_request_select_files(eleccion->peticion.get(), lista.data());
  }
  delete eleccion;
}

// Files only, one or several as the input says, and no filter whatever types the input
// accepts. WebKitGTK does not say whether the input wants folders, so folders are never
// offered.
gboolean al_pedir_ficheros(WebKitWebView* /*vista*/, WebKitFileChooserRequest* peticion,
                           gpointer datos) {
  auto* registro = static_cast<shell::RegistroDeVentana*>(datos);
  const bool varios = webkit_file_chooser_request_get_select_multiple(peticion);
  GtkFileChooserNative* selector = gtk_file_chooser_native_new(
      varios ? "Elegir ficheros" : "Elegir un fichero", registro->ventana,
      GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  if (selector == nullptr) {
    webkit_file_chooser_request_cancel(peticion);
    return TRUE;
  }
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(selector), varios);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(selector), TRUE);
  auto* eleccion = new Eleccion{shell::Ref<WebKitFileChooserRequest>::compartir(peticion),
                                shell::Ref<GtkFileChooserNative>::adoptar(selector)};
  g_signal_connect(selector, "response", G_CALLBACK(al_responder_el_selector), eleccion);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(selector));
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
