#include "shell/puente.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/ajustes.hpp"
#include "config/capacidades.hpp"
#include "shell/json.hpp"
#include "shell/nucleo.hpp"

namespace velmor::shell {
namespace {

TEST(MensajeDelPuente, UnaLlamadaBienFormadaDaSuNombreYSusArgumentos) {
  auto m = leer_mensaje(R"({"id":7,"cmd":"plugin:path|join","args":{"paths":["a","b"]}})");
  ASSERT_TRUE(m) << m.error().mensaje;
  EXPECT_EQ(m->comando, "plugin:path|join");
  ASSERT_TRUE(m->argumentos.miembro("paths"));
  EXPECT_EQ(m->argumentos.miembro("paths")->tamano_de_lista(), 2u);

  // Without args the call has an empty object; other members are the page's own business.
  auto sin = leer_mensaje(R"({"cmd":"plugin:app|version","origen":"velmor://localhost"})");
  ASSERT_TRUE(sin) << sin.error().mensaje;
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
      {R"({"cmd":"plugin:app|version","args":[]})", "`args` must be a JSON object"},
      {R"({"cmd":"plugin:app|version","args":"x"})", "`args` must be a JSON object"},
      {R"({"cmd":"plugin:app|version","args":null})", "`args` must be a JSON object"},
      {"{\"cmd\":\"\xff\xfe\"}", "UTF-8"},
      {std::string("{\"cmd\":\"a\0b\"}", 14), "U+0000"},
      // Cut short at the NUL, the name would be one the page did not send.
      {R"({"cmd":"plugin:app|version\u0000x"})", "a string with the character U+0000"},
      {R"({"cmd":"x","args":{"a\u0000":1}})", "a string with the character U+0000"},
      // Only RFC 8259: none of the forms lenient readers take.
      {R"({'cmd':'plugin:app|version'})", "the call is not valid JSON"},
      {R"({"cmd":"plugin:app|version" /* x */})", "the call is not valid JSON"},
      {"{\"cmd\":\"plugin:app|version\"} // x", "the call is not valid JSON"},
      {R"({"cmd":"x","args":{"n":0x10}})", "the call is not valid JSON"},
      {R"({"cmd":"x","args":{"n":010}})", "the call is not valid JSON"},
      {R"({"cmd":"x","args":{"n":[1,]}})", "the call is not valid JSON"},
      {R"({"cmd":"x","args":{"n":NaN}})", "the call is not valid JSON"},
      {R"({"cmd":"x","args":{"n":+1}})", "the call is not valid JSON"},
      {R"({"cmd":"x"} {})", "the call is not valid JSON"},
      {R"({"cmd":"x","args":{"n":1e400}})", "number overflow"},
      // Two names for one member: which one counts would be the reader's choice.
      {R"({"cmd":"plugin:app|version","cmd":"plugin:window|set_title"})", "given twice"},
      // Escapes that decode to no character: a lone surrogate, high or low.
      {R"({"cmd":"plugin:app|version\ud800"})", "the call is not valid JSON"},
      {R"({"cmd":"x","args":{"\udc00":1}})", "the call is not valid JSON"},
      {R"({"cmd":"x","args":{"a":"\ud800\u0041"}})", "the call is not valid JSON"},
      // Raw bytes that are not UTF-8: an overlong form, an encoded surrogate, a cut sequence.
      {"{\"cmd\":\"\xc0\xaf\"}", "UTF-8"},
      {"{\"cmd\":\"\xed\xa0\x80\"}", "lone surrogate U+D800"},
      {"{\"cmd\":\"\xe2\x82\"}", "UTF-8"},
  };
  for (const auto& [texto, motivo] : casos) {
    auto m = leer_mensaje(texto);
    ASSERT_FALSE(m) << texto;
    EXPECT_NE(m.error().mensaje.find(motivo), std::string::npos)
        << texto << " → " << m.error().mensaje;
  }
}

TEST(MensajeDelPuente, UnTextoDemasiadoGrandeOProfundoNoLlegaAlLector) {
  std::string grande = R"({"cmd":"plugin:path|join","args":{"paths":[")";
  grande += std::string(tamano_maximo_de_llamada, 'a');
  grande += "\"]}}";
  auto m = leer_mensaje(grande);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().mensaje, "the call is larger than 1048576 bytes");

  // Just under the limit, nothing but brackets: refused by depth, without recursing into it.
  const std::string profundo(tamano_maximo_de_llamada - 8, '[');
  auto p = leer_mensaje(profundo);
  ASSERT_FALSE(p);
  EXPECT_NE(p.error().mensaje.find("nests deeper than 64"), std::string::npos) << p.error().mensaje;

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

TEST(Json, LoQueSeLeeEsExactoOSeRechaza) {
  struct Caso {
    std::string texto;
    std::string escrito;  // what it is written back as; empty when it is refused
  };
  const std::vector<Caso> casos = {
      {R"(["\\u0000"])", R"(["\\u0000"])"},  // an escaped backslash, then text
      {R"(["a\\\u0000"])", ""},              // an escaped backslash, then the escape
      {R"(["\u0001", "u0000"])", R"(["\u0001","u0000"])"},
      {R"(["\ud83d\ude00"])", "[\"\xf0\x9f\x98\x80\"]"},  // a surrogate pair is one character
      {R"(["\ud83d"])", ""},
      {R"(["\ude00\ud83d"])", ""},
      // Integers stay exact while they fit in 64 bits, and never wrap past them.
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      // Past them, the nearest double (2^63, 2^64, -2^64), written as its shortest JSON text.
      {"9223372036854775808", "9223372036854775808"},
      {"18446744073709551616", "18446744073709551616"},
      {"-18446744073709551617", "-18446744073709551616"},
      {"123456789012345678901234567890", "1.2345678901234568e+29"},
      {"1e21", "1e+21"},
      {"-0.0", "0"},
      {"-1e-400", "0"},  // underflows to -0
      {"5e-324", "5e-324"},
      {"1e400", ""},
      {"-1e400", ""},
      {"1.5e308", "1.5e+308"},
      {"[" + std::string(profundidad_maxima_de_json - 1, '[') +
           std::string(profundidad_maxima_de_json, ']'),
       "[" + std::string(profundidad_maxima_de_json - 1, '[') +
           std::string(profundidad_maxima_de_json, ']')},
      {"[" + std::string(profundidad_maxima_de_json, '[') +
           std::string(profundidad_maxima_de_json + 1, ']'),
       ""},
      {" {\"a\" : [ true , false , null ] } ", R"({"a":[true,false,null]})"},
      {"", ""},
      {" ", ""},
  };
  for (const Caso& c : casos) {
    auto leido = leer_json(c.texto);
    if (c.escrito.empty()) {
      EXPECT_FALSE(leido) << c.texto << " → " << leido->serializar();
      continue;
    }
    ASSERT_TRUE(leido) << c.texto << " → " << leido.error().mensaje;
    EXPECT_EQ(leido->serializar(), c.escrito) << c.texto;
  }
  const auto n = [](const char* texto) { return leer_json(texto)->como_entero(); };
  EXPECT_EQ(n("3.0"), 3);
  EXPECT_EQ(n("-9223372036854775808"), INT64_MIN);
  EXPECT_FALSE(n("3.5"));
  EXPECT_FALSE(n("1e300"));
  EXPECT_FALSE(n("9223372036854775808"));
  EXPECT_FALSE(n("18446744073709551616"));
}

// One JSON text and nothing after it, and no surrogate half alone, raw or escaped: each refusal
// says what is wrong, where a reader that stops at the first value, or a conversion that stops
// at the lone half, would have read a call the page did not send.
TEST(Json, UnSoloTextoYNingunaMitadDeSustitutoSuelta) {
  const std::string llamada = R"({"id":1,"cmd":"plugin:app|version","args":{}})";
  struct Caso {
    std::string texto;
    std::string motivo;  // empty: the text is read
  };
  const std::vector<Caso> casos = {
      {llamada + "\xed\xa0\x80" + "GARBAGE that is not JSON",
       "a lone surrogate U+D800 written raw"},
      {R"(["a)"
       "\xed\xbf\xbf"
       R"(b"])",
       "a lone surrogate U+DFFF written raw"},
      {llamada + " GARBAGE", "the text goes on after its one JSON value"},
      {llamada + llamada, "the text goes on after its one JSON value"},
      {"1 2", "the text goes on after its one JSON value"},
      {llamada + ",", "the text goes on after its one JSON value"},
      {llamada + " \n\t\r ", ""},
      {R"(["\ud800"])", "a lone surrogate escape: a \\uD800-\\uDBFF half with no"},
      {R"(["\udbff\u0041"])", "a lone surrogate escape: a \\uD800-\\uDBFF half with no"},
      {R"(["\ud800\ud800"])", "a lone surrogate escape"},
      {R"(["\udc00"])", "a lone surrogate escape: a \\uDC00-\\uDFFF half with no"},
      {R"({"\ude00x":1})", "a lone surrogate escape"},
      {R"(["\ud83d\ude00"])", ""},
      {"[\"\xf0\x9f\x98\x80\"]", ""},
      {"[\"\xc3\x28\"]", "the text is not valid UTF-8 (at byte 2)"},
      {std::string("[1]\0[2]", 7), "NUL byte"},
  };
  for (const auto& c : casos) {
    const auto leido = leer_json(c.texto);
    if (c.motivo.empty()) {
      EXPECT_TRUE(leido) << c.texto << " → " << leido.error().mensaje;
      continue;
    }
    ASSERT_FALSE(leido) << c.texto;
    EXPECT_NE(leido.error().mensaje.find(c.motivo), std::string::npos)
        << c.texto << " → " << leido.error().mensaje;
    // No refusal is about a quote that is missing: nothing is.
    EXPECT_EQ(leido.error().mensaje.find("missing closing quote"), std::string::npos)
        << leido.error().mensaje;
  }
  // The call's own reader says the same, after its prefix.
  const auto m = leer_mensaje(llamada + "\xed\xa0\x80" + "GARBAGE");
  ASSERT_FALSE(m);
  EXPECT_TRUE(
      m.error().mensaje.starts_with("the call is not valid JSON: invalid JSON: a lone "
                                    "surrogate U+D800"))
      << m.error().mensaje;
}

TEST(Json, LoQueSeDevuelveEsJsonAunqueElValorNoLoSea) {
  EXPECT_EQ(Json::numero(std::nan("")).serializar(), "null");
  EXPECT_EQ(Json::numero(INFINITY).serializar(), "null");
  EXPECT_EQ(Json::numero(1e21).serializar(), "1e+21");
  EXPECT_EQ(Json::numero(0.1).serializar(), "0.1");
  EXPECT_EQ(Json::numero(1e-7).serializar(), "1e-07");
  // Built by hand, as a facility might, a node can still hold an infinity.
  EXPECT_EQ(Json::adoptar(json_node_init_double(json_node_alloc(), -INFINITY)).serializar(),
            "null");
  const std::string raro = std::string("a\"b\\c\n\x01\x7f") + "\xe2\x80\xa8\xe2\x80\xa9";
  const std::string escrito = Json::texto(raro).serializar();
  EXPECT_EQ(escrito, R"("a\"b\\c\n\u0001\u2028\u2029")");
  auto vuelta = leer_json(escrito);
  ASSERT_TRUE(vuelta) << vuelta.error().mensaje;
  EXPECT_EQ(vuelta->como_texto(), raro);
  // Text that is not UTF-8 (a file name, say) is written with U+FFFD for its bad bytes.
  const std::string roto = Json::lista({Json::texto("a\xff\xc3")}).serializar();
  EXPECT_EQ(roto, "[\"a\xef\xbf\xbd\xef\xbf\xbd\"]");
  EXPECT_TRUE(leer_json(roto));
  EXPECT_EQ(
      Json::objeto({{"a", Json::lista({Json::entero(1), Json::booleano(true)})}}).serializar(),
      R"({"a":[1,true]})");
}

TEST(Json, ElNombreDeLaLlamadaSeLeeSinLeerLoQueSigue) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
      // What follows the name is never read: here it is not even JSON.
      {R"({"id":1,"cmd":"plugin:app|version","args":{'x':)", "plugin:app|version"},
      {R"({"args":{"cmd":"dentro"},"cmd":"fuera"})", "fuera"},
      {R"({"cmd":"plugin:app|vers\u0069on"})", "plugin:app|version"},
      {R"({"cmd":""})", ""},
      {R"(["cmd","x"])", std::nullopt},
      {R"("cmd")", std::nullopt},
      {R"({"cmd":1})", std::nullopt},
      {R"({"cmd":["x"]})", std::nullopt},
      {R"({"cmd":"\ud800"})", std::nullopt},
      {R"({"cmd":"a\u0000"})", std::nullopt},
      {R"({'cmd':"x"})", std::nullopt},
      {R"({"id":01,"cmd":"x"})", std::nullopt},
      {R"({"args":{})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [texto, nombre] : casos)
    EXPECT_EQ(leer_comando_sin_leer_el_resto(texto), nombre) << texto;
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
  ASSERT_TRUE(capacidades) << capacidades.error().mensaje;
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

  // Malformed names get the same fixed texts, the name cut short when it is long.
  EXPECT_EQ(decidir("", local), "Command  not found");
  EXPECT_EQ(decidir("", remoto), "Command  not found");
  const std::string largo = "plugin:app|" + std::string(300, 'v');
  EXPECT_EQ(decidir(largo, local), "Command " +
                                       largo.substr(0, config::largo_mostrado_de_un_nombre_largo) +
                                       "\u2026 not allowed by ACL");
  EXPECT_EQ(decidir(std::string(300, 'x'), local),
            "Command " + std::string(64, 'x') + "\u2026 not found");
  // Never half a character: "ñ" is two bytes, and the 64th byte would split one.
  std::string enes = "plugin:" + std::string(56, 'a') + "a";
  for (int i = 0; i < 200; ++i)
    enes += "\u00f1";
  EXPECT_EQ(decidir(enes, local), "Command " + enes.substr(0, 64) + "\u2026 not allowed by ACL");
  EXPECT_EQ(decidir(std::string("plugin:") + std::string(249, 'x'), local),
            "Command plugin:" + std::string(249, 'x') + " not allowed by ACL");  // 256: whole
}

// A frame of the private origin stands as local only while the window's main frame shows a
// page of that origin; the main frame stands by its own page.
TEST(ClasificarLlamada, UnMarcoPrivadoDentroDeUnaPaginaRemotaEsRemoto) {
  RegistroDeVentana ventana;
  ventana.documento_principal = "d";
  const DatosDeLlamada hijo{"velmor://localhost", "velmor://localhost/hijo.html", "h", false, ""};
  const DatosDeLlamada principal{"velmor://localhost", "velmor://localhost/index.html", "d", true,
                                 ""};
  using enum config::TipoDeOrigen;
  ventana.principal_es_local = true;
  EXPECT_EQ(clasificar_en_la_ventana(ventana, hijo).tipo, local);
  EXPECT_EQ(clasificar_en_la_ventana(ventana, principal).tipo, local);
  ventana.principal_es_local = false;
  EXPECT_EQ(clasificar_en_la_ventana(ventana, hijo).tipo, remoto);
  EXPECT_EQ(clasificar_en_la_ventana(ventana, principal).tipo, local);
}

// The shell's world gets its values as one JSON object in place of the marker, and each setting
// of the bridge adds its script or leaves it out.
TEST(GuionesDelPuente, LosAjustesDecidenQueGuionesVanYConQueValores) {
  const auto base = config::ajustes_compilados();
  const auto compilados = guiones_del_puente(base);
  ASSERT_EQ(compilados.size(), 3u);
  EXPECT_NE(compilados[0].texto.find("__velmor_invocar"), std::string_view::npos);
  EXPECT_EQ(compilados[0].marcos, MarcosDelGuion::todos);
  EXPECT_EQ(compilados[0].mundo, MundoDelGuion::pagina);
  EXPECT_NE(compilados[1].texto.find("window.print"), std::string_view::npos);
  EXPECT_EQ(compilados[1].marcos, MarcosDelGuion::principal);
  EXPECT_EQ(compilados[1].mundo, MundoDelGuion::pagina);
  const std::string_view mundo = compilados[2].texto;
  EXPECT_EQ(compilados[2].marcos, MarcosDelGuion::todos);
  EXPECT_EQ(compilados[2].mundo, MundoDelGuion::shell);
  EXPECT_EQ(mundo.find("VALORES_DEL_SHELL"), std::string_view::npos);
  EXPECT_EQ(mundo.data()[mundo.size()], '\0');
  const auto inicio = mundo.rfind("})(");
  const auto fin = mundo.rfind(");");
  ASSERT_NE(inicio, std::string_view::npos);
  ASSERT_NE(fin, std::string_view::npos);
  auto valores = leer_json(mundo.substr(inicio + 3, fin - inicio - 3));
  ASSERT_TRUE(valores) << valores.error().mensaje;
  EXPECT_EQ(valores->miembro("canal")->como_texto(), canal_del_puente);
  EXPECT_EQ(valores->miembro("limite")->como_entero(),
            static_cast<std::int64_t>(tamano_maximo_de_llamada));
  EXPECT_EQ(valores->miembro("origenPrivado")->como_texto(), config::origen_privado);
  EXPECT_EQ(valores->miembro("comandoDelCanal")->como_texto(), config::comando_de_datos_del_canal);
  EXPECT_NE(valores->miembro("mensajeDeTamano")->como_texto().find("1048576 bytes"),
            std::string::npos);
  EXPECT_EQ(valores->miembro("limiteDelCanal")->como_entero(),
            static_cast<std::int64_t>(tamano_maximo_de_llamada_al_canal));
  EXPECT_EQ(valores->miembro("eventoDeOlvido")->como_texto(), evento_de_olvido);

  using enum config::Interruptor;
  struct Caso {
    config::Interruptor objeto_global;
    config::Interruptor congelar;
    std::vector<std::string_view> anadidos;  // what each added script holds, in order
  };
  const Caso casos[] = {
      {encendido, apagado, {"'__VELMOR__'"}},
      {apagado, encendido, {"Object.freeze(Object.prototype)"}},
      {encendido, encendido, {"'__VELMOR__'", "Object.freeze(Object.prototype)"}},
  };
  for (const auto& caso : casos) {
    auto ajustes = base;
    ajustes.objeto_global_en_las_paginas = caso.objeto_global;
    ajustes.congelar_prototipos = caso.congelar;
    const auto guiones = guiones_del_puente(ajustes);
    ASSERT_EQ(guiones.size(), 3 + caso.anadidos.size());
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(guiones[i].texto.data(), compilados[i].texto.data());
    for (std::size_t i = 0; i < caso.anadidos.size(); ++i) {
      const auto& guion = guiones[3 + i];
      EXPECT_NE(guion.texto.find(caso.anadidos[i]), std::string_view::npos) << caso.anadidos[i];
      EXPECT_EQ(guion.marcos, MarcosDelGuion::todos);
      EXPECT_EQ(guion.mundo, MundoDelGuion::pagina);
    }
  }
}

}  // namespace
}  // namespace velmor::shell
