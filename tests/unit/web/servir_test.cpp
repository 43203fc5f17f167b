// From a request URL to the response: resolution with its fallbacks, headers, bad input and
// the error answer.
#include "web/servir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ayudas.hpp"
#include "config/ajustes.hpp"
#include "velmor_prueba_contenido.hpp"
#include "velmor_prueba_sin_indice.hpp"
#include "velmor_recursos.hpp"
#include "web/marcadores.hpp"

namespace velmor::web {
namespace {

using namespace prueba_ayudas;

// The stored file a response carries, with the nonces the response put in its place turned
// back into placeholders, so that an HTML body can be compared with what the table holds.
std::string con_marcadores(const Respuesta& respuesta) {
  std::string cuerpo = respuesta.cuerpo;
  const auto politica = cabecera(respuesta, "Content-Security-Policy");
  // Without a policy header there is no list of nonces to undo, so the body is compared as it is.
  if (!politica)
    return cuerpo;
  const auto mapa = directivas(*politica);
  // Works through one directive's nonces and puts the placeholder back at the first match for
  // each. A nonce listed twice is therefore undone twice, one attribute at a time.
  const auto cambiar = [&](const char* directiva, std::string_view marcador) {
    if (!mapa.contains(directiva))
      return;
    for (const auto& nonce : nonces_de(mapa.at(directiva))) {
      // The quotes belong to the search text: nonce 4 must not match the start of nonce="42".
      const std::string valor = "nonce=\"" + nonce + "\"";
      const auto p = cuerpo.find(valor);
      if (p != std::string::npos) {
        cuerpo.replace(p, valor.size(), "nonce=\"" + std::string(marcador) + "\"");
      }
    }
  };
  cambiar("script-src", marcador_nonce_script);
  cambiar("style-src", marcador_nonce_estilo);
  return cuerpo;
}

// url is a std::string because cases are joined at run time and can run to a megabyte. clave and
// tipo are separate expectations, as a fallback can serve one file under the type of another name.
struct Caso {
  const char* descripcion;
  std::string url;
  const char* clave;  // the stored file expected in the body
  const char* tipo;
};

// Checks one request against the table: status, body, type, origin header and policy. A failed
// ASSERT leaves this function only, so the caller's loop still goes on to the next case.
void comprobar(const Servidor& servidor, const Caso& caso) {
  SCOPED_TRACE(caso.descripcion);
  AleatorioDelSistema azar;
  const Respuesta respuesta = responder(caso.url, servidor, azar);
  ASSERT_EQ(respuesta.estado, 200);
  // leer_recurso gives an empty result for a key it cannot read, which equals no body, so a
  // mistyped clave fails here.
  EXPECT_EQ(con_marcadores(respuesta), leer_recurso(servidor.recursos, caso.clave));
  EXPECT_EQ(cabecera(respuesta, "Content-Type"), caso.tipo);
  EXPECT_EQ(cabecera(respuesta, "Access-Control-Allow-Origin"), origen);
  // The policy follows the stored file and not the type sent. ISO-SIN-FONDO.SVG gets the launch
  // page as image/svg+xml, and still with a policy.
  const bool es_html = std::string_view(caso.clave).ends_with(".html");
  EXPECT_EQ(cabecera(respuesta, "Content-Security-Policy").has_value(), es_html);
}

// A path is tried as it stands, with .html added and with /index.html added; when these miss, the
// launch page answers. So /index finds /index.html by its suffix, while /fonts/ loses its slash,
// misses every key and ends at the launch page.
TEST(Servir, ResuelveCadaRutaDeLaPaginaDeInicioConSusRespaldos) {
  const Servidor servidor = servidor_de_la_aplicacion();
  const std::vector<Caso> casos = {
      {"bare origin", origen, "/index.html", "text/html"},
      {"root", origen + "/", "/index.html", "text/html"},
      {"the page by name", origen + "/index.html", "/index.html", "text/html"},
      {".html fallback", origen + "/index", "/index.html", "text/html"},
      {"a folder: the slash goes, every key misses", origen + "/fonts/", "/index.html",
       "text/html"},
      {"query and fragment", origen + "/iso-sin-fondo.svg?v=2&x=%41#arriba", "/iso-sin-fondo.svg",
       "image/svg+xml"},
      {"fragment with a ? in it", origen + "/iso-sin-fondo.svg#a?b", "/iso-sin-fondo.svg",
       "image/svg+xml"},
      {"percent-decoded before look-up", origen + "/iso%2Dsin%2Dfondo.svg", "/iso-sin-fondo.svg",
       "image/svg+xml"},
      {"keys are case-sensitive; the requested extension types it", origen + "/ISO-SIN-FONDO.SVG",
       "/index.html", "image/svg+xml"},
      {"a missing font gets the page, and HTML bytes are no font", origen + "/falta.woff2",
       "/index.html", "text/html"},
      {"other host under the private scheme", "velmor://otro/iso-sin-fondo.svg", "/index.html",
       "text/html"},
      {"the web application's origin is not ours",
       std::string(config::origen_de_la_aplicacion) + "/iso-sin-fondo.svg", "/index.html",
       "text/html"},
      {"logo", origen + "/logo-sin-fondo.svg", "/logo-sin-fondo.svg", "image/svg+xml"},
      {"display font", origen + "/fonts/Bricolage.woff2", "/fonts/Bricolage.woff2",
       "application/font-woff"},
      {"text font", origen + "/fonts/Manrope.woff2", "/fonts/Manrope.woff2",
       "application/font-woff"},
      {"licence", origen + "/fonts/LICENSE-BricolageGrotesque.txt",
       "/fonts/LICENSE-BricolageGrotesque.txt", "text/plain"},
      {"licence", origen + "/fonts/LICENSE-Manrope.txt", "/fonts/LICENSE-Manrope.txt",
       "text/plain"},
  };
  for (const Caso& caso : casos)
    comprobar(servidor, caso);
}

// Uses the fixture's table, which has pages and folders that reach the middle steps of the chain,
// where the launch page cannot hide a miss.
TEST(Servir, ResuelveLosRespaldosQueLaPaginaDeInicioNoMuestra) {
  const Servidor servidor{prueba::recursos_embebidos, prueba::hashes_csp,
                          config::texto_de_la_politica()};
  // The UTF-8 literals are split after \xB1 because a hex escape takes every hex digit that
  // follows, and the a of "and" is one. The encoded and the raw spelling must lead to the same
  // key.
  const std::vector<Caso> casos = {
      {".html fallback to a page of its own", origen + "/otra", "/otra.html", "text/html"},
      {".html fallback, trailing slash", origen + "/otra/", "/otra.html", "text/html"},
      {"folder/index.html fallback", origen + "/sub", "/sub/index.html", "text/html"},
      {"folder/index.html fallback, trailing slash", origen + "/sub/", "/sub/index.html",
       "text/html"},
      {"the folder's page by name", origen + "/sub/index.html", "/sub/index.html", "text/html"},
      {"a UTF-8 key, percent-encoded", origen + "/%C3%B1and%C3%BA.txt",
       "/\xC3\xB1"
       "and\xC3\xBA.txt",
       "text/plain"},
      {"a UTF-8 key, raw",
       origen + "/\xC3\xB1"
                "and\xC3\xBA.txt",
       "/\xC3\xB1"
       "and\xC3\xBA.txt",
       "text/plain"},
      {"an empty file", origen + "/vacio.txt", "/vacio.txt", "text/plain"},
      {"a doubled slash keeps one", origen + "//sub/index.html", "/sub/index.html", "text/html"},
  };
  for (const Caso& caso : casos)
    comprobar(servidor, caso);
}

// None of these may touch anything but the table; each one ends at the launch page.
TEST(Servir, LaEntradaHostilAcabaEnLaPaginaDeInicio) {
  const Servidor servidor = servidor_de_la_aplicacion();
  // Dot segments are not resolved: /fonts/../fonts/Manrope.woff2 is looked up as written and
  // misses, though a normalised path would hit. A decoded NUL stays in the path, so the text after
  // the last dot is svg plus NUL, which is no known extension, and the type comes out as
  // text/html.
  const std::vector<Caso> casos = {
      {"dot segments", origen + "/../../../etc/passwd", "/index.html", "text/html"},
      {"encoded dot segments", origen + "/%2e%2e/%2E%2E/etc/passwd", "/index.html", "text/html"},
      {"a dot segment inside the folder", origen + "/fonts/../fonts/Manrope.woff2", "/index.html",
       "text/html"},
      {"NUL after a real key", origen + "/iso-sin-fondo.svg%00", "/index.html", "text/html"},
      {"NUL alone", origen + "/%00", "/index.html", "text/html"},
      {"encoded invalid UTF-8", origen + "/%FF%FE%C0%AF", "/index.html", "text/html"},
      {"raw invalid UTF-8", origen + "/\xFF\xE2\x82", "/index.html", "text/html"},
      {"lone percent signs", origen + "/%/%4/%zz", "/index.html", "text/html"},
      {"a megabyte of letters", origen + "/" + std::string(1 << 20, 'a'), "/index.html",
       "text/html"},
      {"a megabyte of percent signs", origen + "/" + std::string(1 << 20, '%'), "/index.html",
       "text/html"},
      {"a megabyte of slashes", origen + std::string(1 << 20, '/'), "/index.html", "text/html"},
      {"a megabyte of encoded dots",
       origen + "/" +
           [] {
             // Builds 262,144 copies of %2e, 786,432 bytes that decode to as many dots, so
             // decoding and look-up both meet a long input.
             std::string s;
             for (int i = 0; i < (1 << 18); ++i)
               s += "%2e";
             return s;
           }(),
       "/index.html", "text/html"},
      // The origin is matched as text, so this is the path "evil/iso-sin-fondo.svg".
      {"host glued to the origin", origen + "evil/iso-sin-fondo.svg", "/index.html",
       "image/svg+xml"},
      {"user information", "velmor://usuario@localhost/iso-sin-fondo.svg", "/index.html",
       "text/html"},
      {"empty URL", "", "/index.html", "text/html"},
      {"scheme only", "velmor:", "/index.html", "text/html"},
      {"local-file scheme", "velmor-fichero://localhost/etc/passwd", "/index.html", "text/html"},
  };
  for (const Caso& caso : casos)
    comprobar(servidor, caso);
}

// The lists are compared whole and in order, so an added, lost or moved header fails. A font
// differs from a page by the missing policy.
TEST(Servir, LasCabecerasSonLasDeLaRespuestaYNingunaMas) {
  const Servidor servidor = servidor_de_la_aplicacion();
  AleatorioDelSistema azar;
  const auto html = responder(origen + "/", servidor, azar);
  EXPECT_EQ(nombres_de_cabeceras(html),
            (std::vector<std::string>{"Access-Control-Allow-Origin", "Content-Type",
                                      "Content-Security-Policy"}));
  const auto fuente = responder(origen + "/fonts/Manrope.woff2", servidor, azar);
  EXPECT_EQ(nombres_de_cabeceras(fuente),
            (std::vector<std::string>{"Access-Control-Allow-Origin", "Content-Type"}));
}

TEST(Servir, ElHtmlInvalidoSeSirveConCaracteresDeReemplazo) {
  // nullopt means no policy at all, which is not the same as an empty policy text.
  const Servidor servidor{prueba::recursos_embebidos, prueba::hashes_csp, std::nullopt};
  AleatorioDelSistema azar;
  const auto respuesta = responder(origen + "/roto.html", servidor, azar);
  // Each invalid byte sequence in the stored page becomes EF BF BD, the UTF-8 form of U+FFFD.
  EXPECT_EQ(respuesta.cuerpo, "<p>roto \xEF\xBF\xBD y \xEF\xBF\xBD fin</p>\n");
  // Without a policy nothing is added, not even to a page with placeholders.
  EXPECT_FALSE(cabecera(respuesta, "Content-Security-Policy"));
  const auto indice = responder(origen + "/", servidor, azar);
  // Equality with the stored page shows that its placeholders were left in place.
  EXPECT_EQ(indice.cuerpo, leer_recurso(prueba::recursos_embebidos, "/index.html"));
  EXPECT_FALSE(cabecera(indice, "Content-Security-Policy"));
}

// With no launch page in the table the chain has nothing left, and the answer is a 500 that names
// the path asked for.
TEST(Servir, SinIndiceLaRutaQueNoEstaEsUnError500) {
  const Servidor servidor{sin_indice::recursos_embebidos, sin_indice::hashes_csp,
                          config::texto_de_la_politica()};
  AleatorioDelSistema azar;
  struct Error500 {
    std::string url;
    std::string cuerpo;
  };
  // The message shows the path after clean-up: one leading slash and a trailing one go, query and
  // fragment are cut, percent signs are decoded and invalid UTF-8 is replaced. So /a%20b?c#d is
  // reported as "a b" and //doble keeps one slash. An empty path is reported as index.html.
  const std::vector<Error500> casos = {
      {origen, "asset not found: index.html"},
      {origen + "/", "asset not found: index.html"},
      {origen + "/falta/", "asset not found: falta"},
      {origen + "//doble", "asset not found: /doble"},
      {origen + "/a%20b?c#d", "asset not found: a b"},
      {origen + "/%FF", "asset not found: \xEF\xBF\xBD"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.url);
    const auto respuesta = responder(caso.url, servidor, azar);
    EXPECT_EQ(respuesta.estado, 500);
    // Error answers put Content-Type first, the reverse of a served file, and carry no policy
    // although the server has one.
    EXPECT_EQ(respuesta.cabeceras,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", origen}}));
    EXPECT_EQ(respuesta.cuerpo, caso.cuerpo);
  }
  // A key that exists is still served, so the errors above come from the missing launch page and
  // not from the table as a whole.
  const auto encontrado = responder(origen + "/a.txt", servidor, azar);
  EXPECT_EQ(encontrado.estado, 200);
  EXPECT_EQ(encontrado.cuerpo, "a\n");
}

// A table whose entries are the fixture's, in the same slots, with one stream replaced.
struct TablaDanada {
  // tabla is built from these entries, so the two are kept and returned together.
  std::vector<Recurso> entradas;
  TablaEmbebida tabla;
};

// Keys and positions must stay as they are, because the fixture's desplazamientos are used again
// unchanged. The entry takes the given span without copying its bytes, so the caller has to keep
// them alive as long as the table.
TablaDanada danar(std::string_view clave, std::span<const std::uint8_t> bytes) {
  TablaDanada resultado{
      {prueba::recursos_embebidos.entradas.begin(), prueba::recursos_embebidos.entradas.end()}, {}};
  for (Recurso& r : resultado.entradas) {
    if (r.clave == clave)
      r.brotli = bytes;
  }
  // Done after the loop, so the table is made from entries that already hold the replaced stream.
  resultado.tabla = {resultado.entradas, prueba::recursos_embebidos.desplazamientos};
  return resultado;
}

// An entry that does not decompress counts as absent: leer_recurso returns nothing and resolution
// goes on to the next candidate.
TEST(Servir, UnaEntradaDanadaSigueLaCadenaDeRespaldos) {
  const Recurso* sub = buscar_entrada(prueba::recursos_embebidos, "/sub/index.html");
  ASSERT_NE(sub, nullptr);
  // Three kinds of damage: bytes that are no stream, a real stream without its last byte, and a
  // real stream with one byte too many. The last one requires the decoder to use up its input
  // exactly.
  const std::vector<std::uint8_t> basura = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x12};
  const std::vector<std::uint8_t> truncado(sub->brotli.begin(), sub->brotli.end() - 1);
  std::vector<std::uint8_t> con_cola(sub->brotli.begin(), sub->brotli.end());
  con_cola.push_back(0);
  for (const auto* bytes :
       std::initializer_list<const std::vector<std::uint8_t>*>{&basura, &truncado, &con_cola}) {
    const TablaDanada danada = danar("/sub/index.html", *bytes);
    EXPECT_FALSE(leer_recurso(danada.tabla, "/sub/index.html"));
    // /sub has no other candidate of its own in the table, so losing /sub/index.html leads
    // straight to the launch page.
    comprobar({danada.tabla, prueba::hashes_csp, config::texto_de_la_politica()},
              {"damaged entry", origen + "/sub", "/index.html", "text/html"});
  }
  // Now the last resort is the damaged one. /nada misses, the launch page cannot be read, and the
  // error names the requested path, not the page that failed.
  const TablaDanada sin_pagina = danar("/index.html", basura);
  AleatorioDelSistema azar;
  const auto respuesta =
      responder(origen + "/nada",
                {sin_pagina.tabla, prueba::hashes_csp, config::texto_de_la_politica()}, azar);
  EXPECT_EQ(respuesta.estado, 500);
  EXPECT_EQ(respuesta.cuerpo, "asset not found: nada");
}

}  // namespace
}  // namespace velmor::web
