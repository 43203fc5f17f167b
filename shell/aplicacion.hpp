// The window shell as the program sees it: a builder that takes facilities, a one-shot setup
// step and the desktop's defaults; an application handle; windows described by label, first
// page, title, sizes and two hooks. No GTK or WebKit type appears here, so the program's own
// logic can be built and tested without a display.
#pragma once

#include <functional>
#include <memory>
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

using GanchoDeNavegacion = std::function<bool(const url::Url&)>;
using GanchoDeVentanaNueva =
    std::function<RespuestaDeVentanaNueva(url::Url, CaracteristicasDeVentana)>;

struct DescripcionDeVentana {
  std::string etiqueta;
  std::string primera_pagina;  // a path under the private origin
  std::string titulo;
  Tamano tamano_interior;
  Tamano tamano_interior_minimo;
  GanchoDeNavegacion al_navegar;
  GanchoDeVentanaNueva al_pedir_ventana;
};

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

  // The desktop's contributions (menu, web-view configuration); see shell/extensiones.hpp.
  Extensiones& extensiones();

  // Creates the event loop and the web-view runtime, registers and initialises the standard
  // facilities and then the registered ones, and installs the menu.
  expected<Aplicacion, Error> construir(std::shared_ptr<const ContextoDeAplicacion> contexto);

 private:
  std::vector<std::unique_ptr<Facultad>> facultades_;
  PasoDePreparacion preparar_;
  std::unique_ptr<Extensiones> extensiones_;
};

}  // namespace velmor::shell
