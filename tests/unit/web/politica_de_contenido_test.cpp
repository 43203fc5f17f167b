// The policy header of HTML responses: the configured policy taken apart, nonces and digests
// added per response, and what happens when the random source fails.
#include "web/politica_de_contenido.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ayudas.hpp"
#include "config/ajustes.hpp"
#include "config/hosts.hpp"
#include "velmor_prueba_contenido.hpp"
#include "velmor_recursos.hpp"
#include "web/marcadores.hpp"
#include "web/servir.hpp"

namespace velmor::web {
namespace {

using namespace prueba_ayudas;

// leer_politica keeps directives in the order they first appear, and a repeated name takes the
// last value in its first place: script-src a, style-src b, script-src c gives script-src c, then
// style-src b. Blank pieces between semicolons vanish, tabs and newlines count as spaces, and a
// directive without sources stays with an empty list.
TEST(Politica, SeTomaAparteEnDirectivasYFuentes) {
  struct Caso {
    const char* politica;
    MapaDeDirectivas esperado;
  };
  const std::vector<Caso> casos = {
      {"default-src 'self'; img-src 'self' data:",
       {{"default-src", {"'self'"}}, {"img-src", {"'self'", "data:"}}}},
      {"script-src a; style-src b; script-src c", {{"script-src", {"c"}}, {"style-src", {"b"}}}},
      {"  \tfont-src  x \n;; ; upgrade-insecure-requests ;",
       {{"font-src", {"x"}}, {"upgrade-insecure-requests", {}}}},
      {"", {}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.politica);
    const auto mapa = leer_politica(caso.politica);
    // An ASSERT, because the loop indexes both lists with the same i.
    ASSERT_EQ(mapa.size(), caso.esperado.size());
    for (std::size_t i = 0; i < mapa.size(); ++i) {
      EXPECT_EQ(mapa[i].nombre, caso.esperado[i].nombre);
      EXPECT_EQ(mapa[i].fuentes, caso.esperado[i].fuentes);
    }
  }
  // The configured policy must survive a round trip byte for byte, so its text has to be in the
  // form texto_de_la_cabecera writes: no stray spaces, no repeated directive, no semicolon at the
  // end.
  const std::string configurada = config::texto_de_la_politica();
  EXPECT_EQ(texto_de_la_cabecera(leer_politica(configurada)), configurada);
}

TEST(Politica, CadaMarcadorRecibeSuPropioNonceYLaDirectivaLosListaEnOrden) {
  // The fixed values come out in this order. The first two are the ends of the unsigned 64-bit
  // range, so the shortest and the longest decimal nonce are both covered.
  AleatorioFijo azar({0, 18446744073709551615ULL, 42});
  const std::string m(marcador_nonce_script);
  // The last two placeholders touch, so the result shows 18446744073709551615 and 42 run together.
  // A replacement that lost its place after writing a longer or shorter value would garble this.
  std::string texto = "<script nonce=\"" + m + "\"></script>" + m + m;
  MapaDeDirectivas mapa = leer_politica("default-src 'self'");
  const std::vector<std::string_view> digests = {"'sha256-uno'", "'sha256-dos'"};
  // The policy has no script-src, so poner_nonces adds one at the end, starting with 'self', then
  // the nonces in text order, then the digests as given.
  ASSERT_TRUE(poner_nonces(texto, m, mapa, "script-src", digests, azar));
  EXPECT_EQ(texto, "<script nonce=\"0\"></script>1844674407370955161542");
  ASSERT_EQ(mapa.size(), 2u);
  EXPECT_EQ(mapa[1].nombre, "script-src");
  EXPECT_EQ(mapa[1].fuentes,
            (std::vector<std::string>{"'self'", "'nonce-0'", "'nonce-18446744073709551615'",
                                      "'nonce-42'", "'sha256-uno'", "'sha256-dos'"}));
}

TEST(Politica, LasFuentesExistentesSeQuedanYSelfNoSeRepite) {
  AleatorioFijo azar({7});
  std::string texto(marcador_nonce_estilo);
  // Here 'self' is present but not first. It keeps its place and the nonce goes after the existing
  // sources.
  MapaDeDirectivas mapa = leer_politica("style-src 'unsafe-inline' 'self'");
  ASSERT_TRUE(poner_nonces(texto, marcador_nonce_estilo, mapa, "style-src", {}, azar));
  EXPECT_EQ(mapa[0].fuentes, (std::vector<std::string>{"'unsafe-inline'", "'self'", "'nonce-7'"}));
}

TEST(Politica, SinNoncesNiDigestsLaPoliticaNoCambia) {
  // With no values to hand out, one draw would make the call fail; usados() confirms that none was
  // tried.
  AleatorioFijo azar({});
  std::string texto = "sin marcadores";
  MapaDeDirectivas mapa = leer_politica("default-src 'self'");
  ASSERT_TRUE(poner_nonces(texto, marcador_nonce_script, mapa, "script-src", {}, azar));
  EXPECT_EQ(texto_de_la_cabecera(mapa), "default-src 'self'");
  EXPECT_EQ(azar.usados(), 0u);

  // The same text and map serve again, as the first call left them alone. Digests are enough to
  // create the directive, even when the text holds no placeholder.
  const std::vector<std::string_view> digests = {"'sha256-x'"};
  ASSERT_TRUE(poner_nonces(texto, marcador_nonce_script, mapa, "script-src", digests, azar));
  EXPECT_EQ(texto_de_la_cabecera(mapa), "default-src 'self'; script-src 'self' 'sha256-x'");
}

TEST(Politica, SiElAzarFallaNadaCambia) {
  AleatorioFijo azar({1});  // enough for the first placeholder only
  const std::string m(marcador_nonce_estilo);
  std::string texto = "a" + m + "b" + m;
  // The first draw succeeds and the second fails, so text and map stay whole only if every nonce
  // is drawn before anything is written.
  const std::string original = texto;
  MapaDeDirectivas mapa = leer_politica("style-src 'self'");
  const auto hecho = poner_nonces(texto, m, mapa, "style-src", {}, azar);
  ASSERT_FALSE(hecho);
  EXPECT_EQ(hecho.error().mensaje, "failed to get random bytes");
  EXPECT_EQ(texto, original);
  EXPECT_EQ(texto_de_la_cabecera(mapa), "style-src 'self'");
}

// Two requests share one random source, so the header can be checked in full on both and their
// nonces compared at the end.
TEST(Politica, LaCabeceraDeLaPaginaDeInicio) {
  AleatorioDelSistema azar;
  const Servidor servidor = servidor_de_la_aplicacion();
  const auto primera = responder(origen + "/index.html", servidor, azar);
  const auto segunda = responder(origen + "/index.html", servidor, azar);
  const auto guardada = leer_recurso(pagina::recursos_embebidos, "/index.html");
  ASSERT_TRUE(guardada);
  // The digest is worked out from the stored script itself, which ties the header to the bytes the
  // page holds and not to a table of hashes. One inline script means one digest in script-src
  // below.
  const auto scripts = scripts_en_linea(*guardada);
  ASSERT_EQ(scripts.size(), 1u);
  const std::string digest = sha256_base64(scripts[0]);

  std::vector<std::string> nonces;
  // Pointers, because a braced list of Respuesta values would copy both responses.
  for (const Respuesta* respuesta : {&primera, &segunda}) {
    ASSERT_EQ(respuesta->estado, 200);
    const auto texto = cabecera(*respuesta, "Content-Security-Policy");
    ASSERT_TRUE(texto);
    const auto mapa = directivas(*texto);
    std::set<std::string> nombres;
    for (const auto& [nombre, fuentes] : mapa)
      nombres.insert(nombre);
    // Comparing the whole set of names also catches a directive that should not be there.
    EXPECT_EQ(nombres, (std::set<std::string>{"default-src", "connect-src", "img-src", "style-src",
                                              "script-src", "font-src"}));
    // The probe reaches the service, and follows redirects only to hosts the window may show.
    const auto& conectar = mapa.at("connect-src");
    EXPECT_EQ(conectar.front(), std::string(config::origen_de_la_aplicacion) + ":*");
    // Two sources per permitted host. The loop below looks for the wildcard one, and the fixed
    // count makes an unexpected extra source fail.
    EXPECT_EQ(conectar.size(), 2 * config::hosts_permitidos.size());
    for (const std::string_view host : config::hosts_permitidos) {
      EXPECT_NE(
          std::find(conectar.begin(), conectar.end(), "https://*." + std::string(host) + ":*"),
          conectar.end())
          << host;
    }
    EXPECT_EQ(mapa.at("default-src"), std::vector<std::string>{"'self'"});
    // No nonce is expected here. Browsers that know digests ignore 'unsafe-inline' once one is
    // listed, so the digest is what lets the inline script run.
    EXPECT_EQ(mapa.at("script-src"),
              (std::vector<std::string>{"'self'", "'unsafe-inline'", digest}));

    const auto& estilo = mapa.at("style-src");
    ASSERT_EQ(estilo.size(), 3u);
    EXPECT_EQ(estilo[0], "'self'");
    EXPECT_EQ(estilo[1], "'unsafe-inline'");
    const auto nonce = nonces_de(estilo);
    ASSERT_EQ(nonce.size(), 1u);
    // The header and the body must carry the same nonce, or the browser would refuse the style
    // element.
    EXPECT_EQ(atributos_nonce(respuesta->cuerpo), nonce);
    // Decimal, 1 to 20 digits, no leading zero.
    ASSERT_FALSE(nonce[0].empty());
    // Twenty digits is the length of 18446744073709551615, the largest unsigned 64-bit value.
    EXPECT_LE(nonce[0].size(), 20u);
    EXPECT_EQ(nonce[0].find_first_not_of("0123456789"), std::string::npos);
    EXPECT_TRUE(nonce[0] == "0" || nonce[0][0] != '0');
    nonces.push_back(nonce[0]);
  }
  // A nonce kept from the first response and used again would fail here.
  EXPECT_NE(nonces[0], nonces[1]);
}

// Once style-src exists, browsers stop using default-src for styles. The new directive starts from
// 'self' and does not inherit 'none', while default-src itself stays as configured.
TEST(Politica, UnaPoliticaSinStyleSrcLaGanaConSelfYElNonce) {
  AleatorioDelSistema azar;
  const Servidor servidor{pagina::recursos_embebidos, pagina::hashes_csp,
                          "default-src 'none'; script-src 'self'"};
  const auto respuesta = responder(origen + "/", servidor, azar);
  const auto mapa = directivas(*cabecera(respuesta, "Content-Security-Policy"));
  // An ASSERT, since at() would throw on a missing directive.
  ASSERT_TRUE(mapa.contains("style-src"));
  const auto nonce = atributos_nonce(respuesta.cuerpo);
  ASSERT_EQ(nonce.size(), 1u);
  EXPECT_EQ(mapa.at("style-src"), (std::vector<std::string>{"'self'", "'nonce-" + nonce[0] + "'"}));
  EXPECT_EQ(mapa.at("default-src"), std::vector<std::string>{"'none'"});
}

TEST(Politica, DosMarcadoresDeEstiloRecibenDosNoncesEnOrdenDelDocumento) {
  AleatorioDelSistema azar;
  const Servidor servidor{prueba::recursos_embebidos, prueba::hashes_csp,
                          config::texto_de_la_politica()};
  const auto respuesta = responder(origen + "/index.html", servidor, azar);
  const auto mapa = directivas(*cabecera(respuesta, "Content-Security-Policy"));
  const auto en_cuerpo = atributos_nonce(respuesta.cuerpo);
  ASSERT_EQ(en_cuerpo.size(), 2u);
  EXPECT_NE(en_cuerpo[0], en_cuerpo[1]);
  // Equal lists, not just equal sets: the header names the nonces in the order the body uses them.
  EXPECT_EQ(nonces_de(mapa.at("style-src")), en_cuerpo);
  // Style nonces stay out of script-src, which is present but has none of its own.
  EXPECT_EQ(nonces_de(mapa.at("script-src")), std::vector<std::string>{});
}

// A failed draw turns the page into a plain-text 500 whose body is the error message. The answer
// keeps the origin header but has no policy.
TEST(Politica, SinAzarLaPaginaEsUn500YLoDemasSeSirve) {
  AleatorioQueFalla azar;
  const auto pagina = responder(origen + "/", servidor_de_la_aplicacion(), azar);
  EXPECT_EQ(pagina.estado, 500);
  EXPECT_EQ(pagina.cuerpo, "failed to get random bytes");
  EXPECT_EQ(cabecera(pagina, "Content-Type"), "text/plain");
  EXPECT_EQ(cabecera(pagina, "Access-Control-Allow-Origin"), origen);
  EXPECT_FALSE(cabecera(pagina, "Content-Security-Policy"));

  // A font has no placeholders to fill, so the failing source does not matter.
  EXPECT_EQ(responder(origen + "/fonts/Manrope.woff2", servidor_de_la_aplicacion(), azar).estado,
            200);
  // A page without placeholders needs no random bytes.
  const Servidor sin_marcadores{prueba::recursos_embebidos, prueba::hashes_csp,
                                config::texto_de_la_politica()};
  EXPECT_EQ(responder(origen + "/sub", sin_marcadores, azar).estado, 200);
}

// Taken as written, the policy is the header as configured and every page goes out as stored,
// placeholders included: no nonce is made, so no random bytes are needed.
TEST(Politica, TalCualLaCabeceraEsLaPoliticaConfiguradaYElHtmlElGuardado) {
  // A source that fails turns any draw into a 500, so the 200 below proves that none was made.
  AleatorioQueFalla azar;
  const Servidor servidor{prueba::recursos_embebidos, prueba::hashes_csp,
                          config::texto_de_la_politica(), config::ProcesadoDeLaPolitica::tal_cual};
  const auto pagina = responder(origen + "/index.html", servidor, azar);
  ASSERT_EQ(pagina.estado, 200);
  EXPECT_EQ(cabecera(pagina, "Content-Security-Policy"), config::texto_de_la_politica());
  EXPECT_EQ(pagina.cuerpo, leer_recurso(prueba::recursos_embebidos, "/index.html"));
  // Makes sure the stored page really has a placeholder; without one, the comparison above would
  // prove nothing.
  EXPECT_NE(pagina.cuerpo.find(marcador_nonce_estilo), std::string::npos);
  // Taking the policy as written does not widen its reach: a text file still goes out without it.
  EXPECT_FALSE(
      cabecera(responder(origen + "/vacio.txt", servidor, azar), "Content-Security-Policy"));
}

}  // namespace
}  // namespace velmor::web
