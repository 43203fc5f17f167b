#include "shell/puente.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "config/capacidades.hpp"
#include "shell/json.hpp"

namespace velmor::shell {
namespace {

TEST(MensajeDelPuente, UnaLlamadaBienFormadaDaSuNombreYSusArgumentos) {
  auto m = leer_mensaje(R"({"id":7,"cmd":"plugin:path|join","args":{"paths":["a","b"]}})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->comando, "plugin:path|join");
  ASSERT_TRUE(m->argumentos.miembro("paths"));
  EXPECT_EQ(m->argumentos.miembro("paths")->tamano_de_lista(), 2u);

  // Without args the call has an empty object; other members are the page's own business.
  auto sin = leer_mensaje(R"({"cmd":"plugin:app|version","origen":"velmor://localhost"})");
  ASSERT_TRUE(sin) << sin.error();
  EXPECT_TRUE(sin->argumentos.es_objeto());
  EXPECT_EQ(sin->argumentos.serializar(), "{}");
}

TEST(MensajeDelPuente, LasFormasEquivocadasSeRechazanConSuMotivo) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"", "the call is not valid JSON"},
      {"nada", "the call is not valid JSON"},
      {"{\"cmd\":", "the call is not valid JSON"},
      {"[1,2]", "the call must be a JSON object"},
      {"\"plugin:app|version\"", "the call must be a JSON object"},
      {"null", "the call must be a JSON object"},
      {"{}", "the call names no command"},
      {R"({"cmd":42})", "the call names no command"},
      {R"({"cmd":null})", "the call names no command"},
      {R"({"cmd":["plugin:app|version"]})", "the call names no command"},
      {R"({"cmd":""})", "the command name is empty"},
      {R"({"cmd":"plugin:app|version","args":[]})", "`args` must be a JSON object"},
      {R"({"cmd":"plugin:app|version","args":"x"})", "`args` must be a JSON object"},
      {R"({"cmd":"plugin:app|version","args":null})", "`args` must be a JSON object"},
      {"{\"cmd\":\"\xff\xfe\"}", "not valid UTF-8"},
      {std::string("{\"cmd\":\"a\0b\"}", 14), "not valid UTF-8"},
      // Cut short at the NUL, the name would be one the page did not send.
      {R"({"cmd":"plugin:app|version\u0000x"})", "a string with the character U+0000"},
      {R"({"cmd":"x","args":{"a\u0000":1}})", "a string with the character U+0000"},
      {"{\"cmd\":\"" + std::string(largo_maximo_de_comando + 1, 'x') + "\"}",
       "the command name is longer than 256 bytes"},
  };
  for (const auto& [texto, motivo] : casos) {
    auto m = leer_mensaje(texto);
    ASSERT_FALSE(m) << texto;
    EXPECT_NE(m.error().find(motivo), std::string::npos) << texto << " → " << m.error();
  }
}

TEST(MensajeDelPuente, UnTextoDemasiadoGrandeOProfundoNoLlegaAlLector) {
  std::string grande = R"({"cmd":"plugin:path|join","args":{"paths":[")";
  grande += std::string(tamano_maximo_de_llamada, 'a');
  grande += "\"]}}";
  auto m = leer_mensaje(grande);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(), "the call is larger than 1048576 bytes");

  // Just under the limit, nothing but brackets: refused by depth, without recursing into it.
  const std::string profundo(tamano_maximo_de_llamada - 8, '[');
  auto p = leer_mensaje(profundo);
  ASSERT_FALSE(p);
  EXPECT_NE(p.error().find("nests deeper than 64"), std::string::npos) << p.error();

  // Brackets inside strings are text, not depth.
  std::string en_texto = R"({"cmd":"plugin:path|join","args":{"paths":[")";
  en_texto += std::string(5000, '[') + "\\\"" + std::string(5000, '{');
  en_texto += "\"]}}";
  EXPECT_TRUE(leer_mensaje(en_texto));

  // Two levels for the call and its args, the rest inside: exactly at the limit, then one over.
  const auto anidado = [](std::size_t n) {
    return R"({"cmd":"x","args":{"a":)" + std::string(n, '[') + "1" + std::string(n, ']') + "}}";
  };
  EXPECT_TRUE(leer_mensaje(anidado(profundidad_maxima_de_json - 2)));
  EXPECT_FALSE(leer_mensaje(anidado(profundidad_maxima_de_json - 1)));
}

TEST(Json, ElNulEscapadoSeReconoceSoloDentroDeUnaCadenaYSinEscapar) {
  EXPECT_TRUE(hay_nul_escapado(R"(["\u0000"])"));
  EXPECT_TRUE(hay_nul_escapado(R"(["a\\\u0000"])"));  // an escaped backslash, then the escape
  EXPECT_FALSE(hay_nul_escapado(R"(["\\u0000"])"));   // an escaped backslash, then text
  EXPECT_FALSE(hay_nul_escapado(R"(["\u0001", "u0000"])"));
}

TEST(Json, LoQueSeDevuelveEsJsonAunqueElValorNoLoSea) {
  EXPECT_EQ(Json::numero(std::nan("")).serializar(), "null");
  EXPECT_EQ(Json::numero(INFINITY).serializar(), "null");
  const std::string raro = std::string("a\"b\\c\n\x01") + "\xe2\x80\xa8";
  auto vuelta = leer_json(Json::texto(raro).serializar());
  ASSERT_TRUE(vuelta) << vuelta.error();
  EXPECT_EQ(vuelta->como_texto(), raro);
  EXPECT_EQ(
      Json::objeto({{"a", Json::lista({Json::entero(1), Json::booleano(true)})}}).serializar(),
      R"({"a":[1,true]})");
  auto entero = leer_json("3.0");
  ASSERT_TRUE(entero);
  EXPECT_EQ(entero->como_entero(), 3);
  EXPECT_FALSE(leer_json("3.5")->como_entero());
  EXPECT_FALSE(leer_json("1e300")->como_entero());
}

// The frame's own origin and address, as the shell's script world reads them.
TEST(ClasificarLlamada, SoloElOrigenPrivadoConSuPropiaDireccionEsLocal) {
  struct Caso {
    std::string origen;
    std::string direccion;
    config::TipoDeOrigen tipo;
  };
  using enum config::TipoDeOrigen;
  const std::vector<Caso> casos = {
      {"velmor://localhost", "velmor://localhost/index.html", local},
      {"velmor://localhost", "velmor://localhost/otra?x=1#y", local},
      // Inherits the private origin without being at it.
      {"velmor://localhost", "about:blank", remoto},
      {"velmor://localhost", "about:srcdoc", remoto},
      // A sandboxed frame of a private page: opaque origin.
      {"null", "velmor://localhost/hijo.html", remoto},
      {"null", "data:text/html,x", remoto},
      {"https://velmor.app", "https://velmor.app/", remoto},
      {"https://velmor.app", "velmor://localhost/index.html", remoto},
      {"velmor://localhost", "velmor://localhost:8080/index.html", remoto},
      {"velmor://localhost", "velmor://otro/index.html", remoto},
      {"velmor://localhost", "velmor-fichero://localhost/etc/passwd", remoto},
      {"velmor://localhost", "no es una url", remoto},
      {"velmor://localhost:0", "velmor://localhost/index.html", remoto},
      {"VELMOR://LOCALHOST", "velmor://localhost/index.html", remoto},
  };
  for (const Caso& c : casos) {
    const config::Origen origen = clasificar_llamada(c.origen, c.direccion);
    EXPECT_EQ(origen.tipo, c.tipo) << c.origen << " " << c.direccion;
    EXPECT_EQ(origen.direccion, c.direccion);
  }
}

// The classification feeds the real capability set: a sandboxed frame of the launch page can
// call nothing, the launch page itself can, and the channel command passes for both.
TEST(ClasificarLlamada, DecideConLaTablaReal) {
  auto capacidades = config::producir_capacidades();
  ASSERT_TRUE(capacidades) << capacidades.error();
  const auto registrada = [](std::string_view f) { return f != "tray"; };
  const auto decidir = [&](std::string_view nombre, const config::Origen& origen) {
    const auto d = capacidades->decidir_llamada(nombre, "main", "main", origen, registrada);
    if (const auto* r = std::get_if<config::Rechazo>(&d))
      return r->mensaje();
    return std::string("pasa");
  };
  const auto local = clasificar_llamada("velmor://localhost", "velmor://localhost/index.html");
  const auto aislado = clasificar_llamada("null", "velmor://localhost/index.html");
  const auto remoto = clasificar_llamada("https://velmor.app", "https://velmor.app/");

  EXPECT_EQ(decidir("plugin:app|version", local), "pasa");
  EXPECT_EQ(decidir("plugin:app|version", aislado),
            "Command plugin:app|version not allowed by ACL");
  EXPECT_EQ(decidir("plugin:app|version", remoto), "Command plugin:app|version not allowed by ACL");
  EXPECT_EQ(decidir("plugin:window|set_title", local),
            "Command plugin:window|set_title not allowed by ACL");
  EXPECT_EQ(decidir("plugin:tray|new", local), "plugin tray not found");
  EXPECT_EQ(decidir("plugin:opener|open_url", local),
            "Command plugin:opener|open_url not allowed by ACL");
  EXPECT_EQ(decidir("plugin:foo|bar", local), "Command plugin:foo|bar not allowed by ACL");
  EXPECT_EQ(decidir(config::comando_de_datos_del_canal, remoto), "pasa");
  EXPECT_EQ(decidir("app|version", local), "Command app|version not found");
}

}  // namespace
}  // namespace velmor::shell
