// The stored form the table generator produces, read back through the server's own reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "ayudas.hpp"
#include "config/ajustes.hpp"
#include "velmor_prueba_contenido.hpp"
#include "velmor_prueba_grande.hpp"
#include "velmor_recursos.hpp"
#include "web/marcadores.hpp"
#include "web/servir.hpp"

namespace velmor::web {
namespace {

using namespace prueba_ayudas;

// Binary mode keeps the bytes exact for comparison with the stored copy. A file that cannot be
// opened gives an empty string.
std::string leer_archivo(const std::filesystem::path& ruta) {
  std::ifstream entrada(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(entrada), {}};
}

// Advances one character after each match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
std::size_t contar(std::string_view texto, std::string_view parte) {
  std::size_t n = 0;
  for (auto p = texto.find(parte); p != std::string_view::npos; p = texto.find(parte, p + 1))
    ++n;
  return n;
}

// Collects into a set so that the order of the entries in the table has no effect on the
// comparison.
std::set<std::string> claves(const TablaEmbebida& tabla) {
  std::set<std::string> resultado;
  for (const Recurso& r : tabla.entradas)
    resultado.emplace(r.clave);
  return resultado;
}

TEST(Generador, TomaCadaArchivoDeLaCarpetaConSuRutaComoClave) {
  // Set equality fails on an extra key as well as on a missing one, so adding a file to either
  // folder means updating its list. The accented name is split into two literals because a hex
  // escape takes every hex digit that follows, and "\xB1and" would swallow the "a".
  EXPECT_EQ(claves(prueba::recursos_embebidos),
            (std::set<std::string>{"/index.html", "/otra.html", "/roto.html", "/sub/index.html",
                                   "/vacio.txt",
                                   "/\xC3\xB1"
                                   "and\xC3\xBA.txt"}));
  EXPECT_EQ(claves(pagina::recursos_embebidos),
            (std::set<std::string>{"/index.html", "/iso-sin-fondo.svg", "/logo-sin-fondo.svg",
                                   "/fonts/Bricolage.woff2", "/fonts/Manrope.woff2",
                                   "/fonts/LICENSE-BricolageGrotesque.txt",
                                   "/fonts/LICENSE-Manrope.txt"}));
}

// Brotli's stream header: a set first bit followed by 5 in the next three declares a
// 2^22-byte window. Every file is stored compressed, even an empty one.
TEST(Generador, GuardaCadaArchivoComoUnFlujoBrotliDeVentanaDe22Bits) {
  for (const TablaEmbebida* tabla : {&prueba::recursos_embebidos, &pagina::recursos_embebidos}) {
    for (const Recurso& recurso : tabla->entradas) {
      SCOPED_TRACE(std::string(recurso.clave));
      ASSERT_FALSE(recurso.brotli.empty());
      // 0x0B is 1011 in binary: the lowest bit is 1 and the next three are 5, which the format
      // reads as 17 + 5 = 22 window bits.
      EXPECT_EQ(recurso.brotli[0] & 0x0F, 0x0B);
      // A right first byte does not prove the rest of the stream, so each entry is also
      // decompressed in full.
      EXPECT_TRUE(leer_recurso(*tabla, recurso.clave).has_value());
    }
  }
}

TEST(Generador, LosArchivosQueNoSonHtmlSeGuardanTalCual) {
  const std::filesystem::path raiz = VELMOR_RAIZ;
  for (const char* clave : {"/fonts/Bricolage.woff2", "/fonts/Manrope.woff2",
                            "/fonts/LICENSE-Manrope.txt", "/iso-sin-fondo.svg"}) {
    SCOPED_TRACE(clave);
    // The leading slash must go before joining: appending an absolute path to a filesystem path
    // replaces the left side, and the source folder would be lost.
    EXPECT_EQ(leer_recurso(pagina::recursos_embebidos, clave),
              leer_archivo(raiz / "pagina" / std::string(clave).substr(1)));
  }
  // Definitions apply to HTML only.
  EXPECT_EQ(leer_recurso(prueba::recursos_embebidos,
                         "/\xC3\xB1"
                         "and\xC3\xBA.txt"),
            "texto @SALUDO@ sin cambiar\n");
  // An empty file must read back as a present but empty string, distinct from the nullopt of a
  // failed read.
  EXPECT_EQ(leer_recurso(prueba::recursos_embebidos, "/vacio.txt"), "");
}

TEST(Generador, SustituyeLasDefinicionesEnElHtml) {
  const auto html = leer_recurso(prueba::recursos_embebidos, "/index.html");
  ASSERT_TRUE(html);
  // A placeholder without a definition and a lone "@" in ordinary text both stay as written.
  EXPECT_NE(html->find("<p>hola @DESCONOCIDO@ usuario@ejemplo</p>"), std::string::npos);
  EXPECT_NE(html->find("// hola\n</script>"), std::string::npos);

  const auto pagina = leer_recurso(pagina::recursos_embebidos, "/index.html");
  ASSERT_TRUE(pagina);
  // The expected value is taken from the configuration, which ties the address in the page to the
  // one the program uses.
  EXPECT_NE(pagina->find("const DIRECCION = \"" + std::string(config::direccion_de_la_aplicacion) +
                         "\";"),
            std::string::npos);
  EXPECT_EQ(pagina->find('@' + std::string("VELMOR_HOST@")), std::string::npos);
}

TEST(Generador, PoneElMarcadorSoloEnLosElementosStyle) {
  const auto html = leer_recurso(prueba::recursos_embebidos, "/index.html");
  ASSERT_TRUE(html);
  const std::string marcador(marcador_nonce_estilo);
  EXPECT_NE(html->find("<style nonce=\"" + marcador + "\">p { color: red; }</style>"),
            std::string::npos);
  // The tag keeps its capitals, and the nonce goes before the attributes it already had.
  EXPECT_NE(html->find("<STYLE nonce=\"" + marcador + "\" media=\"print\">"), std::string::npos);
  // Text that only looks like a tag: in a title, a comment and a script's string.
  EXPECT_NE(html->find("<title>Dos <style> que no son</title>"), std::string::npos);
  EXPECT_NE(html->find("<!-- <style>comentado</style> -->"), std::string::npos);
  EXPECT_NE(html->find("const etiqueta = \"<style>\";"), std::string::npos);
  // The total catches a marker placed anywhere beyond the two elements checked above.
  EXPECT_EQ(contar(*html, marcador), 2u);

  const auto pagina = leer_recurso(pagina::recursos_embebidos, "/index.html");
  ASSERT_TRUE(pagina);
  EXPECT_EQ(contar(*pagina, marcador), 1u);
  EXPECT_EQ(contar(*pagina, marcador_nonce_script), 0u);
}

TEST(Generador, RegistraElDigestDeCadaScriptEnLineaTalComoQuedaGuardado) {
  const auto html = leer_recurso(prueba::recursos_embebidos, "/index.html");
  ASSERT_TRUE(html);
  // The scripts are taken from the decompressed page, after substitution, because a browser hashes
  // the text it receives. A digest of the text before substitution would not match.
  const auto scripts = scripts_en_linea(*html);
  ASSERT_EQ(scripts.size(), 2u);  // the script with src has no digest
  const auto fuentes = hashes_csp(prueba::hashes_csp, "/index.html");
  ASSERT_EQ(fuentes.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(fuentes[i].tipo, TipoDeFuente::script);
    // The prefix 'sha256- with its opening quote takes 8 characters, the Base64 of 32 bytes takes
    // 44 and the closing quote 1, in all 53.
    EXPECT_EQ(fuentes[i].texto.size(), 53u);
    // Compared by position, so the digests must be stored in document order.
    EXPECT_EQ(fuentes[i].texto, sha256_base64(scripts[i]));
  }
  EXPECT_TRUE(hashes_csp(prueba::hashes_csp, "/sub/index.html").empty());
  EXPECT_TRUE(hashes_csp(prueba::hashes_csp, "/vacio.txt").empty());
}

TEST(Generador, ElHashPerfectoEncuentraCadaClaveDeUnaCarpetaGrande) {
  const TablaEmbebida& tabla = grande::recursos_embebidos;
  ASSERT_EQ(tabla.entradas.size(), 300u);
  EXPECT_GT(tabla.desplazamientos.size(), 1u);
  for (int i = 0; i < 300; ++i) {
    // Must match how the folder's files are named and filled: number 15 is "/d1/n15.txt", since 15
    // % 7 is 1, and holds "15" and a newline.
    const std::string clave = "/d" + std::to_string(i % 7) + "/n" + std::to_string(i) + ".txt";
    const Recurso* recurso = buscar_entrada(tabla, clave);
    ASSERT_NE(recurso, nullptr) << clave;
    EXPECT_EQ(recurso->clave, clave);
    EXPECT_EQ(leer_recurso(tabla, clave), std::to_string(i) + "\n");
  }
  // A perfect hash can send an unknown key to an occupied slot, so the lookup has to compare the
  // key itself. These include a number past the last file, a real file name under the wrong folder
  // and a key without its leading slash.
  for (const char* ausente : {"", "/", "/d0/n300.txt", "/d1/n0.txt", "d0/n0.txt"}) {
    EXPECT_EQ(buscar_entrada(tabla, ausente), nullptr) << ausente;
  }
}

}  // namespace
}  // namespace velmor::web
