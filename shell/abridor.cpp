#include "shell/abridor.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <string>

#if defined(__APPLE__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "shell/entorno_propio.hpp"
#include "shell/facultades/argumentos.hpp"
#include "shell/json.hpp"
#include "shell/objeto.hpp"
#include "url/url.hpp"

namespace velmor::shell {

ResultadoDeComando Abridor::invocar(std::string_view comando, const Json& argumentos,
                                    ContextoDeLlamada& llamada) {
  if (comando != "open_url")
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
  auto abierto = aplicacion ? abrir_url(href, *aplicacion) : abrir_url(href);
  if (!abierto)
    return unexpected(abierto.error().mensaje);
  return Json::nulo();
}

#if defined(__APPLE__)
namespace {

// /usr/bin/open -- URL, with the standard streams on the null device; exit status 0 is
// success. The URL is one argument of its own, so nothing in it is interpreted.
expected<void, Error> abrir_con_open(const std::string& url) {
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&acciones, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  const std::string programa(programa_open_de_macos);
  const std::string separador(separador_de_opciones);
  char* argumentos[] = {const_cast<char*>(programa.c_str()), const_cast<char*>(separador.c_str()),
                        const_cast<char*>(url.c_str()), nullptr};
  pid_t hijo = 0;
  const int error = posix_spawn(&hijo, programa.c_str(), &acciones, nullptr, argumentos, environ);
  posix_spawn_file_actions_destroy(&acciones);
  if (error != 0)
    return unexpected(Error{"could not start /usr/bin/open"});
  int estado = 0;
  while (waitpid(hijo, &estado, 0) < 0) {
    if (errno != EINTR)
      return unexpected(Error{"could not wait for /usr/bin/open"});
  }
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
    return unexpected(Error{"/usr/bin/open failed"});
  }
  return {};
}

}  // namespace
#endif

expected<void, Error> Abridor::abrir_url(std::string_view url,
                                         std::optional<std::string_view> aplicacion) {
  const std::string texto(url);
#if defined(__APPLE__)
  if (aplicacion)
    return unexpected(Error{"opening with a named application is not supported"});
  return abrir_con_open(texto);
#else
  GError* error = nullptr;
  if (aplicacion) {
    // A named application is a desktop entry id ("org.example.App.desktop").
    std::string id(*aplicacion);
    if (!id.ends_with(".desktop"))
      id += ".desktop";
    auto info = Ref<GDesktopAppInfo>::adoptar(g_desktop_app_info_new(id.c_str()));
    if (!info)
      return unexpected(Error{"no application named " + std::string(*aplicacion)});
    GList uris{.data = const_cast<char*>(texto.c_str()), .next = nullptr, .prev = nullptr};
    auto lanzamiento = Ref<GAppLaunchContext>::adoptar(contexto_de_lanzamiento());
    if (!g_app_info_launch_uris(G_APP_INFO(info.get()), &uris, lanzamiento.get(), &error)) {
      Error fallo{error != nullptr ? error->message : "launch failed"};
      g_clear_error(&error);
      return unexpected(std::move(fallo));
    }
    return {};
  }
  // GIO's default-handler launch: it goes through the desktop portal where there is one and
  // otherwise runs the handler the user chose for the scheme, never a shell.
  auto lanzamiento = Ref<GAppLaunchContext>::adoptar(contexto_de_lanzamiento());
  if (!g_app_info_launch_default_for_uri(texto.c_str(), lanzamiento.get(), &error)) {
    Error fallo{error != nullptr ? error->message : "launch failed"};
    g_clear_error(&error);
    return unexpected(std::move(fallo));
  }
  return {};
#endif
}

}  // namespace velmor::shell
