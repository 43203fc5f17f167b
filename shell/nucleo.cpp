#include "shell/nucleo.hpp"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <system_error>
#include <utility>

#include "shell/abridor.hpp"
#include "shell/facultades/estandar.hpp"
#include "shell/fallo_de_arranque.hpp"
#include "shell/flujos.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define VELMOR_CON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMOR_CON_ASAN 1
#endif
#endif
#if defined(VELMOR_CON_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace velmor::shell {
namespace {

// The program installs no log sink: diagnostics of GLib, GTK and WebKit go nowhere, so the
// start-up messages are the only things it writes to stderr (see shell/flujos.hpp for what
// other processes could print).
GLogWriterOutput descartar_diagnostico(GLogLevelFlags /*nivel*/, const GLogField* /*campos*/,
                                       gsize /*n*/, gpointer /*datos*/) {
  return G_LOG_WRITER_HANDLED;
}

void descartar_mensaje(const gchar* /*texto*/) {}

void silenciar_diagnosticos() {
#if !defined(VELMOR_DIAGNOSTICOS)
  static bool hecho = false;
  if (hecho)
    return;
  hecho = true;
  g_log_set_writer_func(descartar_diagnostico, nullptr, nullptr);
  g_set_print_handler(descartar_mensaje);
  g_set_printerr_handler(descartar_mensaje);
#endif
}

void al_activar(GApplication* /*app*/, gpointer datos) {
  auto* nucleo = static_cast<Nucleo*>(datos);
  nucleo->al_estar_lista();
}

void al_arrancar(GApplication* app, gpointer /*datos*/) {
  // Windows come and go under the program's own life cycle, not GApplication's use count:
  // the loop ends only through an exit request or Quit.
  g_application_hold(app);
}

// GTK's inspector is a developer tool over the web view's internals and a second window; the
// program offers neither. Ctrl+Shift+I and Ctrl+Shift+D reach every window's class handler
// of the keybinding signal, so that handler declines for every window, dialogs included.
gboolean sin_inspector(GtkWindow* /*ventana*/, gboolean /*alternar*/) {
  return FALSE;
}

void cerrar_el_inspector() {
  // The class stays referenced for the life of the process, so the handler stays in place.
  auto* clase = static_cast<GtkWindowClass*>(g_type_class_ref(GTK_TYPE_WINDOW));
  clase->enable_debugging = sin_inspector;
}

}  // namespace

Nucleo::Nucleo(std::shared_ptr<const ContextoDeAplicacion> contexto,
               std::vector<std::unique_ptr<Facultad>> facultades, PasoDePreparacion preparar,
               Extensiones extensiones)
    : contexto_(std::move(contexto)),
      facultades_(std::move(facultades)),
      preparar_(std::move(preparar)),
      extensiones_(std::move(extensiones)) {}

Nucleo::~Nucleo() = default;

expected<void, Error> Nucleo::crear_aplicacion(const char* id, GApplicationFlags opciones) {
  conexiones_de_la_aplicacion_.clear();
  aplicacion_ = Ref<GtkApplication>::adoptar(gtk_application_new(id, opciones));
  if (!aplicacion_)
    return unexpected(Error{"the application object could not be created"});
  conexiones_de_la_aplicacion_.push_back(conectar(aplicacion_.get(), "startup", al_arrancar, this));
  conexiones_de_la_aplicacion_.push_back(conectar(aplicacion_.get(), "activate", al_activar, this));
  // Registering here rather than inside the run tells the two failures apart: no bus at all
  // is a normal lone instance for GApplication, a refused name is an error to fall back from.
  g_autoptr(GError) error = nullptr;
  if (!g_application_register(G_APPLICATION(aplicacion_.get()), nullptr, &error)) {
    Error fallo{std::string("the application could not be registered: ") +
                (error != nullptr ? error->message : "unknown error")};
    conexiones_de_la_aplicacion_.clear();
    aplicacion_.reset();
    return unexpected(std::move(fallo));
  }
  return {};
}

Facultad* Nucleo::facultad(std::string_view nombre) const {
  for (const auto& facultad : facultades_) {
    if (facultad->nombre() == nombre)
      return facultad.get();
  }
  return nullptr;
}

RegistroDeVentana* Nucleo::ventana(std::string_view etiqueta) {
  const auto it = ventanas_.find(etiqueta);
  return it == ventanas_.end() ? nullptr : it->second.get();
}

std::string carpeta_de_datos_de(std::string_view identificador) {
  const std::string nombre(identificador);
  g_autofree char* ruta = g_build_filename(g_get_user_data_dir(), nombre.c_str(), nullptr);
  return ruta;
}

std::string carpeta_de_cache_de(std::string_view identificador) {
  const std::string nombre(identificador);
  g_autofree char* ruta = g_build_filename(g_get_user_cache_dir(), nombre.c_str(), nullptr);
  return ruta;
}

std::string Nucleo::carpeta_de_datos() const {
  return carpeta_de_datos_de(contexto_->ajustes.identificador);
}

std::string Nucleo::carpeta_de_cache() const {
  return carpeta_de_cache_de(contexto_->ajustes.identificador);
}

expected<void, Error> Nucleo::iniciar(Extensiones& extensiones) {
  // The data folders are prepared beside the display's and the toolkit's start, which take
  // longer: checking every store takes from a few milliseconds to some tens of them, and
  // nothing before the network session needs the folders.
  std::future<expected<DatosPreparados, Error>> datos_preparados;
  if (preparar_datos_) {
    try {
      datos_preparados = std::async(std::launch::async, preparar_datos_);
    } catch (const std::system_error&) {
      // No thread to be had: prepared here, when they are needed.
      datos_preparados = std::async(std::launch::deferred, preparar_datos_);
    }
    preparar_datos_ = nullptr;
  }

  // Before anything can start a process: WebKit's helpers and launched handlers inherit the
  // streams, and only the fatal start-up lines belong there.
  apartar_flujos_estandar();
  silenciar_diagnosticos();
  // GTK would print its own complaint and exit with status 1 when there is no display; look
  // first so that the failure is reported the program's way.
  if (!gtk_init_check()) {
    return unexpected(Error{"no graphical display could be opened"});
  }

  cerrar_el_inspector();

  // The event loop. With the application-id switch on (the settings override the shell's
  // default here), it is a single-instance application under the identifier, so that a second
  // launch reaches the running one instead of opening a second window. A session bus that
  // will not let the program own that name (a sandbox filtering name ownership) must not keep
  // the window from opening: the program then runs as a lone instance, without the hand-off.
  // With the switch off there is no id, and every launch is a lone instance.
  if (contexto_->ajustes.id_de_aplicacion_linux == config::Interruptor::encendido) {
    const char* id = contexto_->ajustes.identificador.c_str();
    if (auto unica = crear_aplicacion(id, G_APPLICATION_DEFAULT_FLAGS); !unica) {
      if (auto sola = crear_aplicacion(id, G_APPLICATION_NON_UNIQUE); !sola)
        return sola;
    }
  } else if (auto sola = crear_aplicacion(nullptr, G_APPLICATION_NON_UNIQUE); !sola) {
    return sola;
  }
  // A session that ends (log-out, shut-down) asks its applications to terminate with SIGTERM:
  // that is the system's terminate request here, and it takes the Quit path.
  g_unix_signal_add(
      SIGTERM,
      [](gpointer datos) -> gboolean {
        static_cast<Nucleo*>(datos)->salir_ahora();
        return G_SOURCE_REMOVE;
      },
      this);

  // The web-view runtime: one web context and one network session. Its data lives in folders
  // named after the identifier, cookies included, or only in memory when those folders cannot
  // be written.
  contexto_web_ = Ref<WebKitWebContext>::adoptar(webkit_web_context_new());
  if (datos_preparados.valid()) {
    auto datos = datos_preparados.get();
    if (!datos)
      return unexpected(std::move(datos).error());
    modo_de_datos_ = datos->modo;
    for (std::string& aviso : datos->avisos)
      avisos_.push_back(std::move(aviso));
    if (modo_de_datos_ == ModoDeDatos::persistente) {
      queda_sitio_ = std::move(datos->queda_sitio);
      aviso_sin_sitio_ = std::move(datos->aviso_sin_sitio);
    }
  }
  if (modo_de_datos_ == ModoDeDatos::en_memoria) {
    sesion_ = Ref<WebKitNetworkSession>::adoptar(webkit_network_session_new_ephemeral());
    if (!contexto_web_ || !sesion_)
      return unexpected(Error{"the web view could not be started"});
  } else {
    const std::string datos = carpeta_de_datos();
    const std::string cache = carpeta_de_cache();
    sesion_ = Ref<WebKitNetworkSession>::adoptar(
        webkit_network_session_new(datos.c_str(), cache.c_str()));
    if (!contexto_web_ || !sesion_)
      return unexpected(Error{"the web view could not be started"});
    g_autofree char* cookies = g_build_filename(datos.c_str(), "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(
        webkit_network_session_get_cookie_manager(sesion_.get()), cookies,
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }

  // The standard facilities, one after the other, then the channel facility.
  auto estandar = facultades_estandar();
  std::vector<std::unique_ptr<Facultad>> registradas = std::move(facultades_);
  facultades_.clear();
  for (auto& facultad : estandar)
    facultades_.push_back(std::move(facultad));
  for (auto& facultad : facultades_)
    VELMOR_COMPROBAR(facultad->iniciar(*this));

  if (extensiones.instalar_menu)
    extensiones.instalar_menu(*this);
  for (const auto& paso : extensiones.al_construir)
    paso(*this);
  extensiones_ = std::move(extensiones);

  // Last, the facilities registered on the builder: the opener.
  const std::size_t primera_registrada = facultades_.size();
  for (auto& facultad : registradas)
    facultades_.push_back(std::move(facultad));
  for (std::size_t i = primera_registrada; i < facultades_.size(); ++i)
    VELMOR_COMPROBAR(facultades_[i]->iniciar(*this));
  return {};
}

void Nucleo::al_estar_lista() {
  if (lista_) {
    // GApplication activates the running instance again on every further launch: that is
    // the desktop's reopen request.
    al_reabrir();
    return;
  }
  lista_ = true;
  // The settings declare no windows; the setup step creates the one there is.
  if (preparar_) {
    auto paso = std::exchange(preparar_, nullptr);
    if (auto hecho = paso(Manejador(shared_from_this())); !hecho) {
      fallar_al_arrancar("Failed to setup app: " + hecho.error().mensaje);
    }
  }
}

void Nucleo::al_reabrir() {
  // A user who starts Velmor again from the launcher wants its window in front, whether it was
  // visible, minimized or hidden: presenting it restores and raises it (with the activation
  // token the second launch passed on, where the desktop gives one).
  for (const auto& [etiqueta, registro] : ventanas_) {
    if (registro->liberada)
      continue;
    gtk_window_unminimize(registro->ventana);
    gtk_window_present(registro->ventana);
  }
}

void Nucleo::pedir_cierre(std::string_view etiqueta) {
  // Closing is always the queued close request, whoever asked for it.
  struct Pedido {
    Nucleo* nucleo;
    std::string etiqueta;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer datos) -> gboolean {
        auto* pedido = static_cast<Pedido*>(datos);
        pedido->nucleo->al_pedir_cierre(pedido->etiqueta);
        return G_SOURCE_REMOVE;
      },
      new Pedido{this, std::string(etiqueta)},
      [](gpointer datos) { delete static_cast<Pedido*>(datos); });
}

void Nucleo::al_pedir_cierre(std::string_view etiqueta) {
  RegistroDeVentana* registro = ventana(etiqueta);
  if (registro == nullptr || registro->liberada)
    return;
  RespuestaUnica respuesta;
  for (const auto& oyente : registro->oyentes_de_cierre)
    oyente(etiqueta, respuesta);
  if (respuesta.leer_una_vez())
    return;
  registro->liberada = true;
  gtk_window_destroy(registro->ventana);
}

void Nucleo::al_cerrarse_ventana(std::string_view etiqueta) {
  const auto it = ventanas_.find(etiqueta);
  if (it == ventanas_.end())
    return;
  ventanas_.erase(it);
  if (ventanas_.empty())
    al_pedir_salida(std::nullopt);
}

void Nucleo::al_pedir_salida(std::optional<int> codigo) {
  // No receiver of this program can prevent the exit request, so it is granted as it comes.
  control_ = ControlDelBucle::salir;
  codigo_de_salida_ = codigo.value_or(0);
  g_application_quit(G_APPLICATION(aplicacion_.get()));
}

void Nucleo::salir_ahora() {
  codigo_de_salida_ = 0;
  control_ = ControlDelBucle::salir;
  g_application_quit(G_APPLICATION(aplicacion_.get()));
}

void Nucleo::al_terminar() {
  if (terminada_)
    return;
  terminada_ = true;
  // Clear what remains of windows and web views before the process goes.
  auto restantes = std::move(ventanas_);
  ventanas_.clear();
  for (auto& [etiqueta, registro] : restantes) {
    registro->conexiones.clear();
    if (!registro->liberada)
      gtk_window_destroy(registro->ventana);
  }
}

void Nucleo::ejecutar() {
  // GApplication never sees the command line: leftovers would be taken as files to open.
  const int estado = g_application_run(G_APPLICATION(aplicacion_.get()), 0, nullptr);
  al_terminar();
  const int codigo = control_ == ControlDelBucle::salir ? codigo_de_salida_ : estado;
  std::fflush(stdout);
  std::fflush(stderr);
#if defined(VELMOR_CON_ASAN)
  // _Exit skips the exit handlers, and with them the leak check of a sanitized build: the
  // windows are gone by now, so what is unreachable here was lost on the way. The report is
  // judged by whoever reads it (the end-to-end scenarios fail on any the program can be blamed
  // for); the exit status stays the program's own.
  (void)__lsan_do_recoverable_leak_check();
#endif
  std::_Exit(codigo);
}

// --- The public face -------------------------------------------------------------------

Abridor& Manejador::abridor() const {
  return *static_cast<Abridor*>(nucleo_->facultad(Abridor::nombre_de_facultad));
}

Facultad* Manejador::facultad(std::string_view nombre) const {
  return nucleo_->facultad(nombre);
}

const ContextoDeAplicacion& Manejador::contexto() const {
  return nucleo_->contexto();
}

expected<void, Error> Manejador::construir_ventana(DescripcionDeVentana descripcion) const {
  return nucleo_->construir_ventana(std::move(descripcion));
}

void Aplicacion::ejecutar() {
  nucleo_->ejecutar();
}

Constructor::Constructor() : extensiones_(std::make_unique<Extensiones>()) {}
Constructor::~Constructor() = default;
Constructor::Constructor(Constructor&&) noexcept = default;
Constructor& Constructor::operator=(Constructor&&) noexcept = default;

Constructor& Constructor::registrar(std::unique_ptr<Facultad> facultad) {
  facultades_.push_back(std::move(facultad));
  return *this;
}

Constructor& Constructor::al_preparar(PasoDePreparacion paso) {
  preparar_ = std::move(paso);
  return *this;
}

Constructor& Constructor::con_datos(PreparacionDeDatos preparar) {
  preparar_datos_ = std::move(preparar);
  return *this;
}

Constructor& Constructor::avisar(std::string aviso) {
  avisos_.push_back(std::move(aviso));
  return *this;
}

Extensiones& Constructor::extensiones() {
  return *extensiones_;
}

expected<Aplicacion, Error> Constructor::construir(
    std::shared_ptr<const ContextoDeAplicacion> contexto) {
  auto nucleo = std::make_shared<Nucleo>(std::move(contexto), std::move(facultades_),
                                         std::move(preparar_), Extensiones{});
  nucleo->poner_datos(std::move(preparar_datos_), std::move(avisos_));
  VELMOR_COMPROBAR(nucleo->iniciar(*extensiones_));
  return Aplicacion(std::move(nucleo));
}

}  // namespace velmor::shell
