#include "desktop/selector_de_ficheros.hpp"

#include <memory>
#include <string>
#include <vector>

#include "shell/objeto.hpp"

namespace velmor::desktop {
namespace {

// What the chooser needs to answer the page once the user has chosen. It owns the request
// until then.
struct Eleccion {
  shell::Ref<WebKitFileChooserRequest> peticion;
  bool varios = false;
};

const char* titulo(bool varios) {
  return varios ? "Elegir ficheros" : "Elegir un fichero";
}

void anadir_ruta(GFile* fichero, std::vector<std::string>& rutas) {
  g_autofree char* ruta = fichero == nullptr ? nullptr : g_file_get_path(fichero);
  if (ruta != nullptr)
    rutas.emplace_back(ruta);
}

std::vector<std::string> rutas_de(GListModel* ficheros) {
  std::vector<std::string> rutas;
  const guint cuantos = ficheros != nullptr ? g_list_model_get_n_items(ficheros) : 0;
  for (guint i = 0; i < cuantos; ++i) {
    auto fichero = shell::Ref<GFile>::adoptar(G_FILE(g_list_model_get_item(ficheros, i)));
    anadir_ruta(fichero.get(), rutas);
  }
  return rutas;
}

// No local file (nothing chosen, or only files without a path) cancels the request.
void contestar(const Eleccion& eleccion, const std::vector<std::string>& rutas) {
  if (rutas.empty()) {
    webkit_file_chooser_request_cancel(eleccion.peticion.get());
    return;
  }
  std::vector<const char*> lista;
  lista.reserve(rutas.size() + 1);
  for (const std::string& ruta : rutas)
    lista.push_back(ruta.c_str());
  lista.push_back(nullptr);
  webkit_file_chooser_request_select_files(eleccion.peticion.get(), lista.data());
}

// GTK 4.10 replaced the file chooser objects with GtkFileDialog, which also goes through the
// desktop's portal where there is one; GTK 4.8 has only GtkFileChooserNative.
#if GTK_CHECK_VERSION(4, 10, 0)

void al_elegir(GObject* dialogo, GAsyncResult* resultado, gpointer datos) {
  const std::unique_ptr<Eleccion> eleccion(static_cast<Eleccion*>(datos));
  g_autoptr(GError) error = nullptr;  // dismissed, or failed: either way nothing was chosen
  std::vector<std::string> rutas;
  if (eleccion->varios) {
    auto ficheros = shell::Ref<GListModel>::adoptar(
        gtk_file_dialog_open_multiple_finish(GTK_FILE_DIALOG(dialogo), resultado, &error));
    rutas = rutas_de(ficheros.get());
  } else {
    auto fichero = shell::Ref<GFile>::adoptar(
        gtk_file_dialog_open_finish(GTK_FILE_DIALOG(dialogo), resultado, &error));
    anadir_ruta(fichero.get(), rutas);
  }
  contestar(*eleccion, rutas);
}

}  // namespace

void elegir_ficheros(GtkWindow* ventana, WebKitFileChooserRequest* peticion) {
  auto* eleccion = new Eleccion{shell::Ref<WebKitFileChooserRequest>::compartir(peticion),
                                webkit_file_chooser_request_get_select_multiple(peticion) != 0};
  // The dialog's task holds the dialog until the answer has come.
  auto dialogo = shell::Ref<GtkFileDialog>::adoptar(gtk_file_dialog_new());
  gtk_file_dialog_set_title(dialogo.get(), titulo(eleccion->varios));
  gtk_file_dialog_set_modal(dialogo.get(), TRUE);
  if (eleccion->varios) {
    gtk_file_dialog_open_multiple(dialogo.get(), ventana, nullptr, al_elegir, eleccion);
  } else {
    gtk_file_dialog_open(dialogo.get(), ventana, nullptr, al_elegir, eleccion);
  }
}

#else

// The chooser belongs to the choice and goes with it.
struct EleccionNativa {
  Eleccion eleccion;
  shell::Ref<GtkFileChooserNative> selector;
};

void al_responder(GtkNativeDialog* dialogo, gint respuesta, gpointer datos) {
  const std::unique_ptr<EleccionNativa> nativa(static_cast<EleccionNativa*>(datos));
  std::vector<std::string> rutas;
  if (respuesta == GTK_RESPONSE_ACCEPT) {
    auto ficheros =
        shell::Ref<GListModel>::adoptar(gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialogo)));
    rutas = rutas_de(ficheros.get());
  }
  contestar(nativa->eleccion, rutas);
}

}  // namespace

void elegir_ficheros(GtkWindow* ventana, WebKitFileChooserRequest* peticion) {
  const bool varios = webkit_file_chooser_request_get_select_multiple(peticion) != 0;
  GtkFileChooserNative* selector = gtk_file_chooser_native_new(
      titulo(varios), ventana, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  if (selector == nullptr) {
    webkit_file_chooser_request_cancel(peticion);
    return;
  }
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(selector), varios);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(selector), TRUE);
  auto* nativa = new EleccionNativa{
      Eleccion{shell::Ref<WebKitFileChooserRequest>::compartir(peticion), varios},
      shell::Ref<GtkFileChooserNative>::adoptar(selector)};
  g_signal_connect(selector, "response", G_CALLBACK(al_responder), nativa);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(selector));
}

#endif

}  // namespace velmor::desktop
