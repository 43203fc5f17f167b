#include "programa/navegacion.hpp"

#include <string_view>

#include "config/ajustes.hpp"
#include "config/hosts.hpp"

namespace velmor {
namespace {

// The entry itself or any host below it. Exact bytes: the parser has already lower-cased
// and converted the host, and a trailing dot is kept on purpose so that it never matches.
// The length and the byte where the dot must stand are looked at before the text, which
// spares most comparisons on every navigation.
bool es_host_permitido(std::string_view host) {
  for (const std::string_view entrada : config::hosts_permitidos) {
    if (host.size() == entrada.size()) {
      if (host == entrada)
        return true;
    } else if (host.size() > entrada.size() && host[host.size() - entrada.size() - 1] == '.' &&
               host.ends_with(entrada)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool se_queda_dentro(const url::Url& url) {
  const std::string_view esquema = url.scheme();
  if (esquema == "https")
    return url.has_host() && es_host_permitido(url.hostname());
  // The program's own pages and the page-made addresses are inside whatever else they say.
  // The shell serves nothing over plain http and no local files, so neither is inside: a
  // local service on a private http name, or a local-file address, would otherwise take the
  // window.
  return esquema == "data" || esquema == "blob" || esquema == "about" ||
         esquema == config::esquema_privado;
}

}  // namespace velmor
