// The program's own start-up, unchanged, serving the end-to-end test pages of tests/e2e/paginas
// instead of the launch page's folder, and with WebKit's mock capture devices (there are no
// real ones on a test machine). Everything else — window, hooks, policy header, bridge, menu,
// life cycle — is the shipped code.
#include <webkit/webkit.h>

#include "paginas_de_prueba.hpp"
#include "shell/nucleo.hpp"
#include "src/lib/aplicacion.hpp"

int main() {
  velmor::Arranque arranque;
  arranque.tablas = {velmor::prueba::recursos_embebidos, velmor::prueba::hashes_csp};
  arranque.configurar_vista.push_back(
      [](velmor::shell::Nucleo& /*nucleo*/, velmor::shell::RegistroDeVentana& registro) {
        webkit_settings_set_enable_mock_capture_devices(
            webkit_web_view_get_settings(registro.vista), TRUE);
      });
  velmor::arrancar(std::move(arranque));
}
