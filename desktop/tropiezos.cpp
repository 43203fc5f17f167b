#include "desktop/tropiezos.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/avisos.hpp"
#include "shell/mundo.hpp"
#include "shell/nucleo.hpp"
#include "url/url.hpp"

namespace velmor::desktop {
namespace {

using namespace std::chrono_literals;

// How long a reload waits at most for the previous web process to be reaped, and how often it
// looks.
constexpr auto espera_maxima_de_recogida = 3000ms;
constexpr auto intervalo_de_recogida = 100ms;

shell::FalloDeCarga clasificar(const GError* error) {
  if (error == nullptr)
    return shell::FalloDeCarga::sin_respuesta;
  // A load the program or the page stopped, or that a newer load replaced.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return shell::FalloDeCarga::cancelada;
  }
  // The window's own refusals: a navigation handed out or cut, a response it would not show,
  // a download it never starts. The page stays as it was.
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) {
    return shell::FalloDeCarga::por_la_politica;
  }
  // Everything else, whatever the layer that reported it (the network, the resolver, TLS,
  // a certificate that is not accepted), left the window without a page.
  return shell::FalloDeCarga::sin_respuesta;
}

// Per web view: the pending timers, removed with the web view.
struct Tropiezos {
  shell::RegistroDeVentana* registro = nullptr;
  guint vuelta = 0;   // a return to the first page that waits
  guint recarga = 0;  // a reload after a crash that waits
  std::chrono::steady_clock::time_point recarga_desde{};
  // The load that failed had already become the current page: the way back takes its place
  // in the history instead of coming after it.
  bool en_su_lugar = false;

  ~Tropiezos() {
    if (vuelta != 0)
      g_source_remove(vuelta);
    if (recarga != 0)
      g_source_remove(recarga);
  }
};

void al_sustituir(GObject* vista, GAsyncResult* resultado, gpointer datos) {
  std::unique_ptr<std::string> primera(static_cast<std::string*>(datos));
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) valor =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(vista), resultado, &error);
  // A page that could not run it (none is left, or it is stuck) is simply left behind.
  if (error != nullptr && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vista), primera->c_str());
  }
}

void volver_al_inicio(Tropiezos& t) {
  WebKitWebView* vista = t.registro->vista;
  const std::string& primera = t.registro->primera_pagina;
  if (!std::exchange(t.en_su_lugar, false)) {
    webkit_web_view_load_uri(vista, primera.c_str());
    return;
  }
  // Going back from the launch page must not lead to the half page that failed, so the launch
  // page replaces it, from the shell's own script world, where the page cannot interfere.
  const std::string guion = "location.replace(\"" + primera + "\")";
  webkit_web_view_evaluate_javascript(vista, guion.c_str(), -1, shell::mundo_de_scripts_propio,
                                      nullptr, nullptr, al_sustituir, new std::string(primera));
}

gboolean al_cumplirse_la_vuelta(gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  t->vuelta = 0;
  volver_al_inicio(*t);
  return G_SOURCE_REMOVE;
}

gboolean al_cargar_mal(WebKitWebView* /*vista*/, WebKitLoadEvent evento, const char* uri,
                       GError* error, gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  // Whatever happens next, WebKit's error page is never shown.
  if (uri == nullptr || t->registro->al_fallar_la_carga == nullptr)
    return TRUE;
  auto direccion = url::parse(uri);
  if (!direccion)
    return TRUE;
  const shell::TrasElFallo tras = t->registro->al_fallar_la_carga(*direccion, clasificar(error));
  if (tras.que != shell::TrasElFallo::Que::volver_al_inicio)
    return TRUE;
  if (t->vuelta != 0)
    return TRUE;  // already on the way back
  t->en_su_lugar = evento == WEBKIT_LOAD_COMMITTED;
  // Not from inside the signal: the load that failed is still being wound up.
  t->vuelta = g_timeout_add(static_cast<guint>(tras.espera.count()), al_cumplirse_la_vuelta, t);
  return TRUE;
}

gboolean al_cumplirse_la_recarga(gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  t->recarga = 0;
  if (queda_un_proceso_por_recoger() &&
      std::chrono::steady_clock::now() - t->recarga_desde < espera_maxima_de_recogida) {
    t->recarga = g_timeout_add(static_cast<guint>(intervalo_de_recogida.count()),
                               al_cumplirse_la_recarga, t);
    return G_SOURCE_REMOVE;
  }
  webkit_web_view_reload(t->registro->vista);
  return G_SOURCE_REMOVE;
}

void empezar_de_nuevo(Tropiezos& t) {
  if (t.registro->al_empezar_de_nuevo)
    t.registro->al_empezar_de_nuevo();
  volver_al_inicio(t);
}

void al_caer_el_contenido(WebKitWebView* /*vista*/, WebKitWebProcessTerminationReason /*motivo*/,
                          gpointer datos) {
  auto* t = static_cast<Tropiezos*>(datos);
  if (t->recarga != 0)
    return;  // a reload is already waiting
  if (t->vuelta != 0) {
    g_source_remove(t->vuelta);
    t->vuelta = 0;
  }
  const shell::TrasLaCaida tras = t->registro->al_caer_el_contenido
                                      ? t->registro->al_caer_el_contenido()
                                      : shell::TrasLaCaida{};
  if (tras.que == shell::TrasLaCaida::Que::detenerse) {
    // Nothing runs while the notice waits: no web process, no timer.
    mostrar_detenido(*t->registro, [t] { empezar_de_nuevo(*t); });
    return;
  }
  t->recarga_desde = std::chrono::steady_clock::now() + tras.espera;
  t->recarga = g_timeout_add(static_cast<guint>(tras.espera.count()), al_cumplirse_la_recarga, t);
}

std::vector<int> hijos_de(int pid) {
  std::vector<int> hijos;
  std::error_code error;
  const std::filesystem::path tareas = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& tarea : std::filesystem::directory_iterator(tareas, error)) {
    std::ifstream fichero(tarea.path() / "children");
    int hijo = 0;
    while (fichero >> hijo)
      hijos.push_back(hijo);
  }
  return hijos;
}

char estado_de(int pid) {
  std::ifstream fichero("/proc/" + std::to_string(pid) + "/stat");
  std::string linea;
  std::getline(fichero, linea);
  // pid (name) S ...: the name may hold spaces and brackets, the state follows the last ')'.
  const auto cierre = linea.rfind(')');
  return cierre == std::string::npos || cierre + 2 >= linea.size() ? '?' : linea[cierre + 2];
}

}  // namespace

bool queda_un_proceso_por_recoger() {
  std::vector<int> pendientes = hijos_de(static_cast<int>(getpid()));
  for (std::size_t i = 0; i < pendientes.size() && i < 256; ++i) {
    const char estado = estado_de(pendientes[i]);
    if (estado == 'Z' || estado == 'X')
      return true;
    for (int nieto : hijos_de(pendientes[i]))
      pendientes.push_back(nieto);
  }
  return false;
}

void vigilar_tropiezos(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  auto* t = new Tropiezos{};
  t->registro = &registro;
  WebKitWebView* vista = registro.vista;
  g_object_set_data_full(G_OBJECT(vista), "velmor-tropiezos", t,
                         [](gpointer datos) { delete static_cast<Tropiezos*>(datos); });
  registro.conexiones.push_back(shell::conectar(vista, "load-failed", al_cargar_mal, t));
  registro.conexiones.push_back(
      shell::conectar(vista, "web-process-terminated", al_caer_el_contenido, t));
}

}  // namespace velmor::desktop
