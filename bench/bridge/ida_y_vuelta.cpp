// The round trip of a page's call through the real web view: the program's own start-up and
// bridge, serving a page that times sequential calls and bursts and hands its figures to a bare
// message handler of this program, which prints them and quits. For comparison it also gives the
// page a bare WebKit message handler, which the shipped program does not have. Run it with a
// display (medir.sh uses Xvfb).
#include <webkit/webkit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "paginas_de_bench_del_puente.hpp"
#include "programa/arranque.hpp"
#include "shell/nucleo.hpp"

namespace {

// The figures come as "resultado:" + JSON text. They go into the file named by VELMOR_FIGURAS
// when it is set: other processes of the session may write into the same standard output, in
// the middle of a long line.
void escribir_figuras(const char* figuras) {
  const char* destino = g_getenv("VELMOR_FIGURAS");
  FILE* salida = destino != nullptr ? std::fopen(destino, "w") : stdout;
  if (salida == nullptr)
    salida = stdout;
  std::fprintf(salida, "%s\n", figuras);
  std::fflush(salida);
  if (salida != stdout)
    std::fclose(salida);
}

// How long the main loop cannot run: a ticker due every millisecond notes how late each tick
// comes, between the page's 'inicio' and 'fin'.
struct Parada {
  gint64 anterior = 0;
  gint64 maxima_us = 0;
  gint64 bloqueado_us = 0;
  bool midiendo = false;
};
Parada parada;

gboolean al_tic(gpointer /*datos*/) {
  const gint64 ahora = g_get_monotonic_time();
  if (parada.midiendo && parada.anterior != 0) {
    const gint64 hueco = ahora - parada.anterior;
    parada.maxima_us = std::max(parada.maxima_us, hueco);
    // A tick up to 2 ms apart is the loop keeping up; the rest of a longer gap is the stall.
    if (hueco > 2000)
      parada.bloqueado_us += hueco - 1000;
  }
  parada.anterior = ahora;
  return G_SOURCE_CONTINUE;
}

// The floor: WebKit's own message round trip, to a handler in the page's world that answers at
// once, measured by the same page in the same run. It also starts and stops the stall
// measurement, and takes the page's figures.
gboolean al_recibir_en_el_suelo(WebKitUserContentManager* /*contenido*/, JSCValue* valor,
                                WebKitScriptMessageReply* respuesta, gpointer datos) {
  std::string texto = "1";
  if (jsc_value_is_string(valor)) {
    char* orden = jsc_value_to_string(valor);
    constexpr std::string_view marca = "resultado:";
    if (std::string_view(orden).starts_with(marca)) {
      escribir_figuras(orden + marca.size());
      g_free(orden);
      static_cast<velmor::shell::Nucleo*>(datos)->salir_ahora();
      return TRUE;
    }
    if (std::string_view(orden).starts_with("progreso:")) {
      // The program's standard streams go nowhere; progress goes beside the figures.
      if (const char* destino = g_getenv("VELMOR_FIGURAS")) {
        const std::string ruta = std::string(destino) + ".progreso";
        if (FILE* f = std::fopen(ruta.c_str(), "a")) {
          std::fprintf(f, "%s\n", orden);
          std::fclose(f);
        }
      }
    } else if (std::strcmp(orden, "inicio") == 0) {
      parada = Parada{};
      parada.midiendo = true;
    } else if (std::strcmp(orden, "fin") == 0) {
      parada.midiendo = false;
      texto = "{\"parada_maxima_ms\":" + std::to_string(parada.maxima_us / 1000.0) +
              ",\"parada_total_ms\":" + std::to_string(parada.bloqueado_us / 1000.0) + "}";
    }
    g_free(orden);
  }
  JSCValue* uno = jsc_value_new_string(jsc_value_get_context(valor), texto.c_str());
  webkit_script_message_reply_return_value(respuesta, uno);
  g_object_unref(uno);
  return TRUE;
}

}  // namespace

int main() {
  velmor::Arranque arranque;
  arranque.tablas = {velmor::bench_puente::recursos_embebidos, velmor::bench_puente::hashes_csp};
  arranque.configurar_vista.push_back(
      [](velmor::shell::Nucleo& nucleo, velmor::shell::RegistroDeVentana& registro) {
        webkit_user_content_manager_register_script_message_handler_with_reply(
            registro.contenido.get(), "suelo", nullptr);
        g_signal_connect(registro.contenido.get(), "script-message-with-reply-received::suelo",
                         G_CALLBACK(al_recibir_en_el_suelo), &nucleo);
        g_timeout_add(1, al_tic, nullptr);
        g_timeout_add_seconds(
            900,
            [](gpointer) -> gboolean {
              std::fputs("the page gave no figures in time\n", stderr);
              std::_Exit(1);
            },
            nullptr);
      });
  velmor::arrancar(std::move(arranque));
}
