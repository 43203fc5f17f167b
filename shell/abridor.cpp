#include "shell/abridor.hpp"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <string>

#include "shell/entorno_propio.hpp"
#include "shell/facultades/argumentos.hpp"
#include "shell/json.hpp"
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
// program's own are, so nothing it prints reaches them; the display's launch context gives it
// the activation token (or startup id) that lets it come to the front. GIO spawns the handler
// itself from its desktop entry: no shell is involved.
expected<void, Error> lanzar(GAppInfo* manejador, const std::string& url) {
  g_autoptr(GAppLaunchContext) contexto = contexto_de_lanzamiento();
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

}  // namespace

expected<void, Error> Abridor::abrir_url(std::string_view url,
                                         std::optional<std::string_view> aplicacion) {
  const std::string texto(url);
  g_autoptr(GAppInfo) manejador = nullptr;
  if (aplicacion) {
    // A named application is a desktop entry id ("org.example.App.desktop").
    std::string id(*aplicacion);
    if (!id.ends_with(".desktop"))
      id += ".desktop";
    manejador = G_APP_INFO(g_desktop_app_info_new(id.c_str()));
    if (manejador == nullptr)
      return unexpected(Error{"no application named " + std::string(*aplicacion)});
  } else {
    // The handler the user chose for the URL's scheme, as GIO's own default-handler launch
    // finds it; a scheme nobody handles is an error, as there.
    g_autofree char* esquema = g_uri_parse_scheme(texto.c_str());
    if (esquema == nullptr)
      return unexpected(Error{"not an absolute URL"});
    manejador = g_app_info_get_default_for_uri_scheme(esquema);
    if (manejador == nullptr)
      return unexpected(Error{std::string("no application handles ") + esquema + " addresses"});
  }
  return lanzar(manejador, texto);
}

}  // namespace velmor::shell
