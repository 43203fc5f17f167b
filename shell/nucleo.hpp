// The inside of the running application. GTK and WebKit live here and in the desktop layer.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/aplicacion.hpp"
#include "shell/extensiones.hpp"
#include "shell/objeto.hpp"

namespace velmor::shell {

// A one-shot reply: receivers may ask to prevent during delivery; the sender reads it once,
// without waiting, after every receiver has been called. A prevent that comes later is lost.
class RespuestaUnica {
 public:
  void impedir() {
    if (!leida_)
      impedida_ = true;
  }
  bool leer_una_vez() {
    leida_ = true;
    return impedida_;
  }

 private:
  bool impedida_ = false;
  bool leida_ = false;
};

using OyenteDeCierre = std::function<void(std::string_view etiqueta, RespuestaUnica& respuesta)>;

// Page-facing events: the event facility implements this, so that the shell can tell whether
// a page listens for one of the window's events and deliver it.
class DestinoDeEventos {
 public:
  virtual ~DestinoDeEventos() = default;
  virtual bool hay_suscriptores(std::string_view evento, std::string_view etiqueta) const = 0;
  virtual void emitir_a_la_ventana(std::string_view evento, std::string_view etiqueta,
                                   std::string carga_json) = 0;
};

// Names of the window events pages may subscribe to.
inline constexpr std::string_view evento_cierre_pedido = "velmor://close-requested";
// Files dragged onto the window: enter and drop carry {"paths": [...], "position": {"x", "y"}},
// over carries {"position": {...}} and leave carries null. Positions are in the web view.
inline constexpr std::string_view evento_arrastre_entra = "velmor://drag-enter";
inline constexpr std::string_view evento_arrastre_sobre = "velmor://drag-over";
inline constexpr std::string_view evento_arrastre_suelta = "velmor://drag-drop";
inline constexpr std::string_view evento_arrastre_sale = "velmor://drag-leave";

// The bridge's calls under way in a window (shell/puente.cpp).
struct EstadoDelPuente;

struct RegistroDeVentana {
  std::string etiqueta;
  // The window's widgets, by name. construir_ventana builds the whole tree once, in this shape
  // and before anything else sees the window, and whoever needs one of them takes it from here
  // instead of looking for it in the tree:
  //
  //   ventana ─ caja ─┬─ barra_de_menu  (hidden while it has no menu to show)
  //                   └─ capas ─ escena ─┬─ vista  (the page "vista")
  //                                      └─ what the window shows in the web view's place
  //
  // Notices lie over the scene in capas; the scene, exactly the web view's size, carries the
  // drop target of dragged files and the pop-up menus pages open over the web view. The window
  // owns them all, and GTK's list of toplevels owns the window until it is destroyed: the
  // record only names them, and never keeps a destroyed window's widgets alive.
  GtkWindow* ventana = nullptr;
  GtkBox* caja = nullptr;
  GtkPopoverMenuBar* barra_de_menu = nullptr;
  GtkOverlay* capas = nullptr;
  GtkStack* escena = nullptr;
  WebKitWebView* vista = nullptr;
  Ref<WebKitUserContentManager> contenido;
  GanchoDeNavegacion al_navegar;
  // Asked about each navigation of the window's frames that al_navegar let through, before it
  // goes ahead: an answer of true keeps the decision, and whoever kept it uses it a moment
  // later itself. Only the moment changes; what the policy decided stands.
  std::function<bool(const url::Url&, WebKitPolicyDecision*)> retener_la_navegacion;
  GanchoDeVentanaNueva al_pedir_ventana;
  GanchoDeFallo al_fallar_la_carga;
  GanchoDeCaida al_caer_el_contenido;
  GanchoDeError al_recibir_un_error;
  std::function<void()> al_empezar_de_nuevo;
  std::string primera_pagina;  // the first page's full address
  std::vector<OyenteDeCierre> oyentes_de_cierre;
  // The token the document in the main frame drew for itself, as it announced it to the
  // bridge; empty from a commit until the new document announces itself.
  std::string documento_principal;
  // Whether that document is a page of the private origin, as it announced itself.
  bool principal_es_local = false;
  // Held here alone: work that comes back from a worker thread finds it only while it lives.
  std::shared_ptr<EstadoDelPuente> puente;
  std::vector<Conexion> conexiones;
  bool liberada = false;  // released from the registry slot; closing is under way
  Nucleo* nucleo = nullptr;
};

// Shows `menu` in the window's menu bar; no menu hides the bar.
void mostrar_en_la_barra(RegistroDeVentana& registro, GMenuModel* menu);

enum class ControlDelBucle { esperar, salir };

class Nucleo : public std::enable_shared_from_this<Nucleo> {
 public:
  Nucleo(std::shared_ptr<const ContextoDeAplicacion> contexto,
         std::vector<std::unique_ptr<Facultad>> facultades, PasoDePreparacion preparar,
         Extensiones extensiones);
  ~Nucleo();
  Nucleo(const Nucleo&) = delete;
  Nucleo& operator=(const Nucleo&) = delete;

  const ContextoDeAplicacion& contexto() const { return *contexto_; }
  const std::shared_ptr<const ContextoDeAplicacion>& contexto_compartido() const {
    return contexto_;
  }
  GtkApplication* aplicacion() const { return aplicacion_.get(); }
  WebKitWebContext* contexto_web() const { return contexto_web_.get(); }
  WebKitNetworkSession* sesion_de_red() const { return sesion_.get(); }
  GMenuModel* menu() const { return menu_.get(); }
  void poner_menu(Ref<GMenuModel> menu) { menu_ = std::move(menu); }

  Facultad* facultad(std::string_view nombre) const;
  const std::vector<std::unique_ptr<Facultad>>& facultades() const { return facultades_; }

  // Window registry, by label. At most one window in this program.
  RegistroDeVentana* ventana(std::string_view etiqueta);
  const std::map<std::string, std::unique_ptr<RegistroDeVentana>, std::less<>>& ventanas() const {
    return ventanas_;
  }
  expected<void, Error> construir_ventana(DescripcionDeVentana descripcion);

  ModoDeDatos modo_de_datos() const { return modo_de_datos_; }
  const Extensiones& extensiones() const { return extensiones_; }
  // The notices the window shows once; whoever shows them takes them.
  std::vector<std::string> tomar_avisos() { return std::exchange(avisos_, {}); }
  void avisar(std::string aviso) { avisos_.push_back(std::move(aviso)); }
  // Whether the data folder can still take what the engine keeps, and what to say once when
  // it cannot (see DatosPreparados); unset when site data lives in memory.
  const std::function<bool()>& queda_sitio() const { return queda_sitio_; }
  const std::string& aviso_sin_sitio() const { return aviso_sin_sitio_; }
  void poner_datos(PreparacionDeDatos preparar, std::vector<std::string> avisos) {
    preparar_datos_ = std::move(preparar);
    avisos_ = std::move(avisos);
  }

  DestinoDeEventos* eventos() const { return eventos_; }
  void poner_destino_de_eventos(DestinoDeEventos* eventos) { eventos_ = eventos; }

  // The application folders, named after the identifier.
  std::string carpeta_de_datos() const;
  std::string carpeta_de_cache() const;

  // Steps of the life cycle. They run on the main thread, inside the event loop.
  void al_estar_lista();
  void al_pedir_cierre(std::string_view etiqueta);
  void al_cerrarse_ventana(std::string_view etiqueta);
  void al_pedir_salida(std::optional<int> codigo);
  void al_terminar();
  void al_reabrir();
  void salir_ahora();  // Quit: no close request, no exit request

  // Closes a window as if the user had asked, through the close request.
  void pedir_cierre(std::string_view etiqueta);

  int codigo_de_salida() const { return codigo_de_salida_; }
  [[noreturn]] void ejecutar();

  expected<void, Error> iniciar(Extensiones& extensiones);

 private:
  void registrar_esquema_privado();
  expected<void, Error> crear_aplicacion(const char* id, GApplicationFlags opciones);

  std::shared_ptr<const ContextoDeAplicacion> contexto_;
  std::vector<std::unique_ptr<Facultad>> facultades_;
  PasoDePreparacion preparar_;
  Extensiones extensiones_;
  Ref<GtkApplication> aplicacion_;
  Ref<WebKitWebContext> contexto_web_;
  Ref<WebKitNetworkSession> sesion_;
  Ref<GMenuModel> menu_;
  std::map<std::string, std::unique_ptr<RegistroDeVentana>, std::less<>> ventanas_;
  DestinoDeEventos* eventos_ = nullptr;
  ModoDeDatos modo_de_datos_ = ModoDeDatos::persistente;
  PreparacionDeDatos preparar_datos_;
  std::function<bool()> queda_sitio_;
  std::string aviso_sin_sitio_;
  std::vector<std::string> avisos_;
  std::vector<Conexion> conexiones_;
  std::vector<Conexion> conexiones_de_la_aplicacion_;
  bool lista_ = false;
  bool esquema_registrado_ = false;
  bool terminada_ = false;
  ControlDelBucle control_ = ControlDelBucle::esperar;
  int codigo_de_salida_ = 0;
};

}  // namespace velmor::shell
