// The program's own start-up, unchanged, serving the end-to-end test pages of tests/e2e/paginas
// instead of the launch page's folder, and with WebKit's mock capture devices (there are no
// real ones on a test machine). Everything else — window, hooks, policy header, bridge, menu,
// life cycle — is the shipped code.
//
// One addition lets a page see what the menu facility leaves in GTK: a page that sets its title
// to "recuento:" + action names separated by "," gets the event "velmor-prueba:recuento" with
// {"atajos": the number of the menu items' accelerators set in the application,
//  "acciones": those of the named actions that the window still has}. It is delivered by a
// script, not through a message handler, so pages see no message handler they would not see
// in the shipped program.
#include <webkit/webkit.h>

#include <string>
#include <string_view>

#include "paginas_de_prueba.hpp"
#include "programa/arranque.hpp"
#include "shell/json.hpp"
#include "shell/nucleo.hpp"

namespace {

struct Recuento {
  velmor::shell::Nucleo* nucleo;
  velmor::shell::RegistroDeVentana* registro;
};

void al_cambiar_titulo(WebKitWebView* vista, GParamSpec* /*propiedad*/, gpointer datos) {
  const char* titulo = webkit_web_view_get_title(vista);
  constexpr std::string_view marca = "recuento:";
  if (titulo == nullptr || !std::string_view(titulo).starts_with(marca))
    return;
  auto* recuento = static_cast<Recuento*>(datos);
  int atajos = 0;
  g_auto(GStrv) descripciones =
      gtk_application_list_action_descriptions(recuento->nucleo->aplicacion());
  for (char** d = descripciones; d != nullptr && *d != nullptr; ++d) {
    if (!std::string_view(*d).starts_with("velmor-menu."))
      continue;
    g_auto(GStrv) teclas =
        gtk_application_get_accels_for_action(recuento->nucleo->aplicacion(), *d);
    if (teclas != nullptr && teclas[0] != nullptr)
      ++atajos;
  }
  std::vector<velmor::shell::Json> acciones;
  g_auto(GStrv) nombres = g_strsplit(titulo + marca.size(), ",", -1);
  for (char** n = nombres; n != nullptr && *n != nullptr; ++n) {
    // Activating is the only way GTK tells whether a window has an action; the page knows
    // each of these actions just sends it a menu event.
    if (**n != '\0' &&
        gtk_widget_activate_action(GTK_WIDGET(recuento->registro->ventana), *n, nullptr)) {
      acciones.push_back(velmor::shell::Json::texto(*n));
    }
  }
  const auto respuesta =
      velmor::shell::Json::objeto({{"atajos", velmor::shell::Json::entero(atajos)},
                                   {"acciones", velmor::shell::Json::lista(acciones)}});
  const std::string guion =
      "dispatchEvent(new CustomEvent('velmor-prueba:recuento', {detail: " + respuesta.serializar() +
      "})); document.title = 'contado';";
  webkit_web_view_evaluate_javascript(vista, guion.c_str(), static_cast<gssize>(guion.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

int main() {
  velmor::Arranque arranque;
  arranque.tablas = {velmor::prueba::recursos_embebidos, velmor::prueba::hashes_csp};
  arranque.configurar_vista.push_back(
      [](velmor::shell::Nucleo& nucleo, velmor::shell::RegistroDeVentana& registro) {
        webkit_settings_set_enable_mock_capture_devices(
            webkit_web_view_get_settings(registro.vista), TRUE);
        g_signal_connect_data(
            registro.vista, "notify::title", G_CALLBACK(al_cambiar_titulo),
            new Recuento{&nucleo, &registro},
            [](gpointer d, GClosure*) { delete static_cast<Recuento*>(d); }, GConnectFlags{});
      });
  velmor::arrancar(std::move(arranque));
}
