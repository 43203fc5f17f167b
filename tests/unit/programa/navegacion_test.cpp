// The navigation policy over URLs written as a page would write them, through the real
// parser, so that lower-casing, IDNA and port handling are part of what is checked.
#include "programa/navegacion.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "config/ajustes.hpp"
#include "url/url.hpp"

namespace velmor {
namespace {

enum class Lugar : bool { fuera, dentro };

struct Caso {
  std::string_view direccion;  // "{app}" / "{APP}": the web application's host, as is / upper case
  Lugar esperado;
};

constexpr Caso casos[] = {
    // The web application's host, with whatever follows the host.
    {"https://{app}/", Lugar::dentro},
    {"https://{app}/citas/hoy?vista=semana#m3", Lugar::dentro},
    {"https://{app}:8443/", Lugar::dentro},
    {"HTTPS://{APP}/Citas", Lugar::dentro},
    // Hosts below an entry, at any depth; the entry's parent is not below it.
    {"https://www.{app}/", Lugar::dentro},
    {"https://a.b.c.{app}/", Lugar::dentro},
    {"https://proyecto.supabase.co/rest/v1", Lugar::dentro},
    {"https://www.facebook.com/login", Lugar::dentro},
    {"https://challenges.cloudflare.com/turnstile", Lugar::dentro},
    {"https://appleid.apple.com/auth", Lugar::dentro},
    {"https://accounts.google.com/o/oauth2", Lugar::dentro},
    {"https://www.instagram.com/", Lugar::dentro},
    {"https://checkout.stripe.com/c/pay", Lugar::dentro},
    {"https://billing.stripe.com/p/session", Lugar::dentro},
    {"https://stripe.com/", Lugar::fuera},
    {"https://apple.com/", Lugar::fuera},
    // Look-alikes: the entry without the dot before it, the entry followed by a domain, the
    // entry in the user information only, the entry with a trailing dot.
    {"https://evil{app}/", Lugar::fuera},
    {"https://notfacebook.com/", Lugar::fuera},
    {"https://{app}.evil.com/", Lugar::fuera},
    {"https://supabase.co.evil.com/", Lugar::fuera},
    {"https://{app}@evil.com/", Lugar::fuera},
    {"https://user:{app}@evil.com/", Lugar::fuera},
    {"https://{app}./", Lugar::fuera},
    {"https://www.facebook.com./", Lugar::fuera},
    // Addresses, in every spelling the parser turns into one.
    {"https://127.0.0.1/", Lugar::fuera},
    {"https://0x7f.1/", Lugar::fuera},
    {"https://[::1]/", Lugar::fuera},
    {"https://[2001:db8::1]:8443/", Lugar::fuera},
    // Plain http is never inside: the shell serves nothing over it, not even under a private
    // host name a shell of this kind might use.
    {"http://{app}/", Lugar::fuera},
    {"http://velmor.localhost/index.html", Lugar::fuera},
    {"http://velmor.localhost:1430/", Lugar::fuera},
    {"http://localhost:8080/", Lugar::fuera},
    {"https://velmor.localhost/", Lugar::fuera},
    // Page-made addresses and the program's own schemes, whatever they name.
    {"about:blank", Lugar::dentro},
    {"about:srcdoc", Lugar::dentro},
    {"data:text/html,<p>hola</p>", Lugar::dentro},
    {"blob:https://evil.example/5f2c", Lugar::dentro},
    {"blob:null/5f2c", Lugar::dentro},
    {"velmor://localhost/index.html", Lugar::dentro},
    // The local-file scheme of shells of this kind is served by nothing here.
    {"velmor-fichero://localhost/home/ana/a.png", Lugar::fuera},
    // Every other scheme, even on an allowed host.
    {"mailto:soporte@{app}", Lugar::fuera},
    {"tel:+34600000000", Lugar::fuera},
    {"file:///etc/passwd", Lugar::fuera},
    {"ftp://{app}/", Lugar::fuera},
    {"wss://{app}/socket", Lugar::fuera},
    {"slack://open?team=T1", Lugar::fuera},
    {"httpsx://{app}/", Lugar::fuera},
    {"velmorx://localhost/", Lugar::fuera},
    // Internationalised hosts are compared in their ASCII form.
    {"https://bücher.{app}/", Lugar::dentro},
    {"https://xn--bcher-kva.{app}/", Lugar::dentro},
    {"https://ｆａｃｅｂｏｏｋ.com/", Lugar::dentro},  // full-width letters map to ASCII
    {"https://fаcebook.com/", Lugar::fuera},           // a Cyrillic "а"
    {"https://xn--fcebook-8va.com/", Lugar::fuera},
};

std::string con_host(std::string_view plantilla) {
  std::string texto(plantilla);
  std::string mayusculas(config::host_de_la_aplicacion);
  for (char& c : mayusculas)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& [marca, host] :
       {std::pair<std::string_view, std::string_view>{"{app}", config::host_de_la_aplicacion},
        {"{APP}", mayusculas}}) {
    for (auto p = texto.find(marca); p != std::string::npos; p = texto.find(marca)) {
      texto.replace(p, marca.size(), host);
    }
  }
  return texto;
}

TEST(SeQuedaDentro, ClasificaCadaDireccion) {
  for (const Caso& caso : casos) {
    const std::string direccion = con_host(caso.direccion);
    const auto url = url::parse(direccion);
    ASSERT_TRUE(url) << direccion << " no se analiza";
    EXPECT_EQ(se_queda_dentro(*url), caso.esperado == Lugar::dentro)
        << direccion << " (host " << url->hostname() << ")";
  }
}

}  // namespace
}  // namespace velmor
