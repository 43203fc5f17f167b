// The window shell as the program sees it: a builder that takes facilities, a one-shot setup
// step and the desktop's defaults; an application handle; windows described by label, first
// page, title, sizes and two hooks. No GTK or WebKit type appears here, so the program's own
// logic can be built and tested without a display.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/resultado.hpp"
#include "shell/contexto.hpp"
#include "shell/facultad.hpp"
#include "url/url.hpp"

namespace velmor::shell {

class Abridor;
class Nucleo;
struct Extensiones;

struct Tamano {
  double ancho = 0;
  double alto = 0;
};

// What a page asked for together with a new window. The program never reads it.
struct CaracteristicasDeVentana {};

enum class RespuestaDeVentanaNueva {
  abrir_ventana_propia,  // let the shell open a window of its own
  rechazar,              // no window: the page gets none
};

// Who started a navigation or a request for a new window, as the web view tells it.
enum class Iniciativa {
  del_usuario,              // the user's own click, or key, on a link
  en_respuesta_al_usuario,  // a page script running in answer to such an action
  de_la_pagina,             // a page script on its own: at load, from a timer, in a loop
};

using GanchoDeNavegacion = std::function<bool(const url::Url&, Iniciativa)>;
using GanchoDeVentanaNueva =
    std::function<RespuestaDeVentanaNueva(url::Url, Iniciativa, CaracteristicasDeVentana)>;

// How a load of the window's main frame ended without a page.
enum class FalloDeCarga {
  cancelada,        // stopped by the program or the page (a newer load took its place)
  por_la_politica,  // a navigation or a response the window itself refused
  sin_respuesta,    // no usable answer: refused, reset or closed, no name, time-out, TLS, or
                    // a load that stopped making progress
  // The first page's hand-over, refused by the window itself: an answer with nothing it can
  // show (no content, a type it cannot display, a download) or a redirect outside.
  entrega_sin_salida,
};

// What the window does after such a load. Nothing the web view would show of its own (its
// error page) is ever left in the window.
struct TrasElFallo {
  enum class Que {
    quedarse,
    volver_al_inicio,      // the first page again, which tries the service at once
    esperar_en_el_inicio,  // the first page again, which waits its turn before it tries
  } que = Que::quedarse;
  std::chrono::milliseconds espera{0};  // before the first page is loaded again
};
using GanchoDeFallo = std::function<TrasElFallo(const url::Url&, FalloDeCarga)>;

// A page of the main frame arrived with this HTTP status: after how long the window loads it
// again by itself, if at all. `veces` counts the times it already did for this page.
using GanchoDeError =
    std::function<std::optional<std::chrono::milliseconds>(const url::Url&, int, std::size_t)>;

// What the window does after its web process ended: load its page again after a pause, or stop
// and let the user start again.
struct TrasLaCaida {
  enum class Que { recargar, detenerse } que = Que::recargar;
  std::chrono::milliseconds espera{0};
};
using GanchoDeCaida = std::function<TrasLaCaida()>;

struct DescripcionDeVentana {
  std::string etiqueta;
  std::string primera_pagina;  // a path under the private origin
  std::string titulo;
  Tamano tamano_interior;
  Tamano tamano_interior_minimo;
  GanchoDeNavegacion al_navegar;
  GanchoDeVentanaNueva al_pedir_ventana;
  GanchoDeFallo al_fallar_la_carga;    // unset: the window stays where it is
  GanchoDeCaida al_caer_el_contenido;  // unset: reload at once, every time
  GanchoDeError al_recibir_un_error;   // unset: an error page stays as it is
  // Called when the user starts again after the window stopped.
  std::function<void()> al_empezar_de_nuevo;
};

// Where the web view keeps site data: in the data folder, between runs, or in memory only,
// when the folders cannot be written.
enum class ModoDeDatos { persistente, en_memoria };

// What the data folders turned out to be once prepared: where site data goes, and the notices
// about them the window shows once.
struct DatosPreparados {
  ModoDeDatos modo = ModoDeDatos::persistente;
  std::vector<std::string> avisos;
  // Asked while the program runs, whenever the engine is about to keep a sign-in: whether the
  // data folder can still take it, and what the window says, once, when it cannot.
  std::function<bool()> queda_sitio;
  std::string aviso_sin_sitio;
};

// Prepares the data folders (creates them, proves them, moves damaged stores aside). It runs
// on a thread of the shell's own while the display and the toolkit start, and is waited for
// before the network session opens the folders; an error ends the start-up with its text.
using PreparacionDeDatos = std::function<expected<DatosPreparados, Error>()>;

// The application's folders, named after its identifier under the user's data and cache
// folders.
std::string carpeta_de_datos_de(std::string_view identificador);
std::string carpeta_de_cache_de(std::string_view identificador);

// A cheap, cloneable reference to the running application. Copies may travel to any thread;
// what they reach (facilities, windows) is used on the main thread.
class Manejador {
 public:
  explicit Manejador(std::shared_ptr<Nucleo> nucleo) : nucleo_(std::move(nucleo)) {}

  // The opener is registered before anything can ask for it, so this always finds it.
  Abridor& abridor() const;
  Facultad* facultad(std::string_view nombre) const;
  const ContextoDeAplicacion& contexto() const;

  // Builds a window and its web view and registers it under its label.
  expected<void, Error> construir_ventana(DescripcionDeVentana descripcion) const;

  Nucleo& nucleo() const { return *nucleo_; }

 private:
  std::shared_ptr<Nucleo> nucleo_;
};

using PasoDePreparacion = std::function<expected<void, Error>(Manejador)>;

class Aplicacion {
 public:
  explicit Aplicacion(std::shared_ptr<Nucleo> nucleo) : nucleo_(std::move(nucleo)) {}
  Manejador manejador() const { return Manejador(nucleo_); }

  // Runs the event loop on the calling (main) thread and ends the process with the loop's
  // exit code; it never returns.
  [[noreturn]] void ejecutar();

 private:
  std::shared_ptr<Nucleo> nucleo_;
};

class Constructor {
 public:
  Constructor();
  ~Constructor();
  Constructor(Constructor&&) noexcept;
  Constructor& operator=(Constructor&&) noexcept;

  Constructor& registrar(std::unique_ptr<Facultad> facultad);
  Constructor& al_preparar(PasoDePreparacion paso);
  Constructor& con_datos(PreparacionDeDatos preparar);
  // A notice the window shows once, when it opens.
  Constructor& avisar(std::string aviso);

  // The desktop's contributions (menu, web-view configuration); see shell/extensiones.hpp.
  Extensiones& extensiones();

  // Creates the event loop and the web-view runtime, registers and initialises the standard
  // facilities and then the registered ones, and installs the menu.
  expected<Aplicacion, Error> construir(std::shared_ptr<const ContextoDeAplicacion> contexto);

 private:
  std::vector<std::unique_ptr<Facultad>> facultades_;
  PasoDePreparacion preparar_;
  PreparacionDeDatos preparar_datos_;
  std::vector<std::string> avisos_;
  std::unique_ptr<Extensiones> extensiones_;
};

}  // namespace velmor::shell
