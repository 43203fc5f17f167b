#include "shell/abridor.hpp"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

#include "shell/entorno_propio.hpp"
#include "shell/facultades/argumentos.hpp"
#include "shell/json.hpp"
#include "shell/objeto.hpp"
#include "url/url.hpp"

namespace velmor::shell {

ResultadoDeComando Abridor::invocar(std::string_view comando, const Json& argumentos,
                                    ContextoDeLlamada& llamada) {
  if (comando != config::comandos::nombre(config::comandos::Opener::open_url))
    return Facultad::invocar(comando, argumentos, llamada);
  const Argumentos args(argumentos, llamada.comando);
  VELMOR_TOMAR(texto, args.texto("url"));
  VELMOR_TOMAR(aplicacion, args.texto_opcional("with"));
  // The same rule as the program's own hand-off: a URL that parses, and never a local file.
  const auto url = url::parse(texto);
  if (!url)
    return unexpected(args.error("url", "an absolute URL was expected"));
  if (url->scheme() == "file")
    return unexpected(std::string("local files are not opened"));
  const std::string href(url->href());
  VELMOR_COMPROBAR(aplicacion ? abrir_url(href, *aplicacion) : abrir_url(href));
  return Json::nulo();
}

namespace {

// Runs the handler with the URL. Its standard streams are the null device, whatever the
// program's own are, so nothing it prints reaches them. GIO spawns the handler itself from its
// desktop entry: no shell is involved. It returns once the handler has started.
expected<void, Error> lanzar(GAppInfo* manejador, GAppLaunchContext* contexto,
                             const std::string& url) {
  GList uris{.data = const_cast<char*>(url.c_str()), .next = nullptr, .prev = nullptr};
  g_autoptr(GError) error = nullptr;
  bool lanzado = false;
  if (G_IS_DESKTOP_APP_INFO(manejador)) {
    const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nulo < 0)
      return unexpected(Error{"the null device could not be opened"});
    lanzado = g_desktop_app_info_launch_uris_as_manager_with_fds(
        G_DESKTOP_APP_INFO(manejador), &uris, contexto, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
        nullptr, nullptr, nulo, nulo, nulo, &error);
    ::close(nulo);
  } else {
    lanzado = g_app_info_launch_uris(manejador, &uris, contexto, &error);
  }
  if (!lanzado)
    return unexpected(Error{error != nullptr ? error->message : "launch failed"});
  return {};
}

// The handler the user chose for the URL's scheme, as GIO's own default-handler launch finds
// it, or the named application; a scheme nobody handles is an error, as there.
expected<Ref<GAppInfo>, Error> manejador_de(const std::string& url,
                                            std::optional<std::string_view> aplicacion) {
  if (aplicacion) {
    // A named application is a desktop entry id ("org.example.App.desktop").
    std::string id(*aplicacion);
    if (!id.ends_with(".desktop"))
      id += ".desktop";
    auto manejador = Ref<GAppInfo>::adoptar(G_APP_INFO(g_desktop_app_info_new(id.c_str())));
    if (!manejador)
      return unexpected(Error{"no application named " + std::string(*aplicacion)});
    return manejador;
  }
  g_autofree char* esquema = g_uri_parse_scheme(url.c_str());
  if (esquema == nullptr)
    return unexpected(Error{"not an absolute URL"});
  auto manejador = Ref<GAppInfo>::adoptar(g_app_info_get_default_for_uri_scheme(esquema));
  if (!manejador)
    return unexpected(Error{std::string("no application handles ") + esquema + " addresses"});
  return manejador;
}

// A hand-off on its way: made on the main thread, started on the opener's thread, and given
// back to the main thread, where the display's context may be used and is released.
struct Entrega {
  Ref<GAppInfo> manejador;
  std::string url;
  Ref<GAppLaunchContext> contexto;        // without the display, for the opener's thread
  Ref<GAppLaunchContext> de_la_pantalla;  // main thread only
  std::string ficha;                      // the start-up token the display drew, if any
  bool fallida = false;
};

void terminar_entrega(Entrega* entrega) {
  // The display shows the start-up (a busy pointer, a launch notice) until the launched
  // program's window appears; one that never started ends it here.
  if (entrega->fallida && !entrega->ficha.empty())
    g_app_launch_context_launch_failed(entrega->de_la_pantalla.get(), entrega->ficha.c_str());
  delete entrega;
}

void lanzar_en_el_hilo(gpointer datos, gpointer /*del_grupo*/) {
  auto* entrega = static_cast<Entrega*>(datos);
  entrega->fallida =
      !lanzar(entrega->manejador.get(), entrega->contexto.get(), entrega->url).has_value();
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer d) -> gboolean {
        terminar_entrega(static_cast<Entrega*>(d));
        return G_SOURCE_REMOVE;
      },
      entrega, nullptr);
}

}  // namespace

Abridor::~Abridor() {
  // Hand-offs not yet started are dropped; one being started finishes on its own.
  if (lanzador_ != nullptr)
    g_thread_pool_free(lanzador_, TRUE, FALSE);
}

expected<void, Error> Abridor::abrir_url(std::string_view url,
                                         std::optional<std::string_view> aplicacion) {
  const std::string texto(url);
  VELMOR_TOMAR(manejador, manejador_de(texto, aplicacion));
  // The display's launch context gives the handler the activation token (or startup id) that
  // lets it come to the front.
  g_autoptr(GAppLaunchContext) contexto = contexto_de_lanzamiento();
  return lanzar(manejador.get(), contexto, texto);
}

expected<void, Error> Abridor::entregar_url(std::string_view url) {
  auto entrega = std::make_unique<Entrega>();
  entrega->url = std::string(url);
  VELMOR_TOMAR(manejador, manejador_de(entrega->url, std::nullopt));
  entrega->manejador = std::move(manejador);
  entrega->de_la_pantalla = Ref<GAppLaunchContext>::adoptar(contexto_de_lanzamiento());
  // Other kinds of handler than a desktop entry are not known to start safely off the main
  // thread; they start here.
  if (!G_IS_DESKTOP_APP_INFO(entrega->manejador.get()))
    return lanzar(entrega->manejador.get(), entrega->de_la_pantalla.get(), entrega->url);
  // The token is drawn here, where the display may be used, as GIO itself would draw it for
  // an entry that asks for start-up notification, and passed under both names it goes by.
  if (g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(entrega->manejador.get()),
                                     "StartupNotify")) {
    g_autoptr(GFile) fichero = g_file_new_for_uri(entrega->url.c_str());
    GList ficheros{.data = fichero, .next = nullptr, .prev = nullptr};
    g_autofree char* ficha = g_app_launch_context_get_startup_notify_id(
        entrega->de_la_pantalla.get(), entrega->manejador.get(), &ficheros);
    if (ficha != nullptr)
      entrega->ficha = ficha;
  }
  entrega->contexto = Ref<GAppLaunchContext>::adoptar(contexto_de_lanzamiento_sin_pantalla());
  if (!entrega->ficha.empty()) {
    for (const char* nombre : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"})
      g_app_launch_context_setenv(entrega->contexto.get(), nombre, entrega->ficha.c_str());
  }
  // One thread, so that handlers start in the order they were handed; a pool that is not
  // exclusive cannot fail to be made.
  if (lanzador_ == nullptr)
    lanzador_ = g_thread_pool_new(lanzar_en_el_hilo, nullptr, 1, FALSE, nullptr);
  g_thread_pool_push(lanzador_, entrega.release(), nullptr);
  return {};
}

}  // namespace velmor::shell
