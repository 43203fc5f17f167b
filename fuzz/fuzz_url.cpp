// Feeds arbitrary bytes to the URL parser, alone and against a few bases of different kinds,
// and checks that every URL it produces parses again to itself with the same components.
// Any violation aborts, so the fuzzer records the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "programa/navegacion.hpp"
#include "url/url.hpp"

namespace {

using velmor::url::Url;

const std::vector<Url>& bases() {
  static const std::vector<Url> lista = [] {
    std::vector<Url> urls;
    for (const char* texto :
         {"https://user:pw@example.com:8080/a/b/c?q=1#f", "file:///C:/dir/file.txt",
          "file://host/share/x", "sc://opaque.host/p/q?r", "sc:/.//p", "about:blank"}) {
      auto url = velmor::url::parse(texto);
      if (!url)
        std::abort();
      urls.push_back(std::move(*url));
    }
    return urls;
  }();
  return lista;
}

[[noreturn]] void fallo(const char* que, const Url& url, std::string_view detalle) {
  std::fprintf(stderr, "%s\n  href: %.*s\n  %.*s\n", que, static_cast<int>(url.href().size()),
               url.href().data(), static_cast<int>(detalle.size()), detalle.data());
  std::abort();
}

void comprobar(const std::optional<Url>& url) {
  if (!url)
    return;
  // The getters and the policy must hold on any URL the parser accepts.
  (void)velmor::se_queda_dentro(*url);
  const std::string origen = url->origin();
  if (origen.empty())
    fallo("empty origin", *url, "");

  const auto otra = velmor::url::parse(url->href());
  if (!otra)
    fallo("href does not parse again", *url, "");
  if (otra->href() != url->href())
    fallo("href changes when parsed again", *url, otra->href());
  const std::pair<std::string, std::string> partes[] = {
      {url->protocol(), otra->protocol()},
      {std::string(url->username()), std::string(otra->username())},
      {std::string(url->password()), std::string(otra->password())},
      {url->host(), otra->host()},
      {url->pathname(), otra->pathname()},
      {url->search(), otra->search()},
      {url->hash(), otra->hash()},
      {origen, otra->origin()},
  };
  for (const auto& [antes, despues] : partes) {
    if (antes != despues)
      fallo("a component changes when parsed again", *url, antes + " -> " + despues);
  }
  if (url->has_host() != otra->has_host())
    fallo("has_host changes", *url, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view entrada(reinterpret_cast<const char*>(data), size);
  comprobar(velmor::url::parse(entrada));
  for (const Url& base : bases())
    comprobar(velmor::url::parse(entrada, &base));
  return 0;
}
