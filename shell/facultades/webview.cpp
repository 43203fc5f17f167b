// The web-view facility: each window has one web view, labelled like the window. Positions and
// sizes are physical pixels (see the window facility).
//
//   get_all_webviews {}           → [{label, windowLabel}]
//   webview_position {label?}     → {x, y}: where the web view sits inside its window (below the
//                                   menu bar)
//   webview_size {label?}         → {width, height}: the web view's area
//   internal_toggle_devtools      → rejected: the application carries no developer tools
#include <string>
#include <vector>

#include "shell/facultades/argumentos.hpp"
#include "shell/facultades/estandar.hpp"
#include "shell/facultades/pantalla.hpp"
#include "shell/nucleo.hpp"

namespace velmor::shell {
namespace {

class FacultadDeVistasWeb final : public Facultad {
 public:
  std::string_view nombre() const override { return "webview"; }
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override {
    return despachar<FacultadDeVistasWeb>(*this, tabla, comando, argumentos, llamada);
  }

 private:
  static expected<RegistroDeVentana*, Error> destino(const Argumentos& args,
                                                     ContextoDeLlamada& llamada) {
    return ventana_de_la_llamada(args, llamada, "web view");
  }

  ResultadoDeComando todas(const Argumentos&, ContextoDeLlamada& llamada) {
    std::vector<Json> vistas;
    for (const auto& [etiqueta, registro] : llamada.nucleo.ventanas()) {
      if (registro->liberada)
        continue;
      vistas.push_back(
          Json::objeto({{"label", Json::texto(etiqueta)}, {"windowLabel", Json::texto(etiqueta)}}));
    }
    return Json::lista(std::move(vistas));
  }

  ResultadoDeComando posicion(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(registro, destino(args, llamada));
    return pantalla::a_json(
        pantalla::posicion_en_la_ventana(GTK_WIDGET(registro->vista), registro->ventana));
  }

  ResultadoDeComando tamano(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(registro, destino(args, llamada));
    return pantalla::a_json(pantalla::tamano_fisico(GTK_WIDGET(registro->vista)));
  }

  ResultadoDeComando herramientas(const Argumentos&, ContextoDeLlamada& llamada) {
    return sin_sentido_aqui(llamada, "the application carries no developer tools");
  }

  static const TablaDeComandos<FacultadDeVistasWeb, config::comandos::Webview> tabla;
};

using C = config::comandos::Webview;
const TablaDeComandos<FacultadDeVistasWeb, C> FacultadDeVistasWeb::tabla = {{
    {C::get_all_webviews, &FacultadDeVistasWeb::todas},
    {C::webview_position, &FacultadDeVistasWeb::posicion},
    {C::webview_size, &FacultadDeVistasWeb::tamano},
    {C::internal_toggle_devtools, &FacultadDeVistasWeb::herramientas},
}};

}  // namespace

std::unique_ptr<Facultad> crear_facultad_de_vistas_web() {
  return std::make_unique<FacultadDeVistasWeb>();
}

}  // namespace velmor::shell
