// The JSON readers Debian packages, side by side on what the bridge needs from one: which of
// the texts below each accepts (RFC 8259 says what a strict reader must refuse; the bridge adds
// its own refusals on top), what each makes of an integer past 64 bits, and how long each takes
// to read a small call and a call of about a megabyte. The bridge's own reader (nlohmann's
// strict parser feeding json-glib nodes) is measured with them, and so is json-glib with the
// checks the bridge used to run before and after it.
#include <glib.h>
#include <json-glib/json-glib.h>
#include <json/json.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/json.hpp"

namespace {

// As constructed it means "refused", so a reader can return it untouched on failure. The number
// stays empty for a refused text and for one whose root is not a number.
struct Lectura {
  bool aceptado = false;
  std::string numero;  // for a text that is one number: the value read, as "%.17g"
};

// --- json-glib, with the checks the bridge ran around it --------------------------------------

std::size_t profundidad(std::string_view texto, std::size_t limite) {
  // Counts brackets outside strings without parsing. The scan stops at the first level past the
  // limit, so the result is at most limit + 1: with a limit of 64, a text of 65 or of 10,000
  // levels gives 65. A closing bracket at level 0 is ignored, which keeps the unsigned counter
  // from wrapping.
  std::size_t nivel = 0, maxima = 0;
  bool en_cadena = false, escapado = false;
  for (char c : texto) {
    // A backslash shields just the next character: in \" the quote does not end the string, while
    // in \\" the second backslash uses up the shield and the quote does.
    if (en_cadena) {
      if (escapado)
        escapado = false;
      else if (c == '\\')
        escapado = true;
      else if (c == '"')
        en_cadena = false;
      continue;
    }
    if (c == '"')
      en_cadena = true;
    else if (c == '[' || c == '{') {
      maxima = std::max(maxima, ++nivel);
      if (maxima > limite)
        break;
    } else if ((c == ']' || c == '}') && nivel > 0)
      --nivel;
  }
  return maxima;
}

// Walks the parsed tree and checks member names and string values. The input was already valid
// UTF-8, but the parser decodes escapes, so a decoded string can hold bytes the input did not. The
// recursion follows the nesting, which con_json_glib limits to 64 levels before it parses.
bool textos_validos(JsonNode* nodo) {
  switch (json_node_get_node_type(nodo)) {
    case JSON_NODE_OBJECT: {
      JsonObjectIter iter;
      const char* clave;
      JsonNode* miembro;
      json_object_iter_init(&iter, json_node_get_object(nodo));
      while (json_object_iter_next(&iter, &clave, &miembro)) {
        if (!g_utf8_validate(clave, -1, nullptr) || !textos_validos(miembro))
          return false;
      }
      return true;
    }
    case JSON_NODE_ARRAY: {
      JsonArray* lista = json_node_get_array(nodo);
      for (guint i = 0; i < json_array_get_length(lista); ++i)
        if (!textos_validos(json_array_get_element(lista, i)))
          return false;
      return true;
    }
    case JSON_NODE_VALUE:
      // A length of -1 checks up to the first NUL, so text after an embedded one would go
      // unchecked; hay_nul_escapado turns such texts away beforehand. Numbers and booleans pass as
      // they are.
      return json_node_get_value_type(nodo) != G_TYPE_STRING ||
             g_utf8_validate(json_node_get_string(nodo), -1, nullptr);
    case JSON_NODE_NULL:
      return true;
  }
  return true;
}

// Whether a string of `texto` holds the escape of U+0000.
bool hay_nul_escapado(std::string_view texto) {
  bool en_cadena = false;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (!en_cadena)
      en_cadena = c == '"';
    else if (c == '"')
      en_cadena = false;
    else if (c == '\\') {
      // substr cuts the piece short near the end of the text, so a backslash among the last
      // characters simply fails to match.
      if (texto.substr(i + 1, 5) == "u0000")
        return true;
      ++i;
    }
  }
  return false;
}

Lectura con_json_glib(std::string_view texto) {
  Lectura l;
  // These run before the parser sees the text, and the first one to fail refuses it. Exactly 64
  // levels pass, and 65 do not.
  if (!g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), nullptr) ||
      profundidad(texto, 64) > 64 || hay_nul_escapado(texto))
    return l;
  JsonParser* lector = json_parser_new_immutable();
  if (json_parser_load_from_data(lector, texto.data(), static_cast<gssize>(texto.size()),
                                 nullptr)) {
    JsonNode* raiz = json_parser_get_root(lector);
    // A load can succeed and still leave no root, so the null test has to come before the walk.
    l.aceptado = raiz != nullptr && textos_validos(raiz);
    if (l.aceptado && JSON_NODE_HOLDS_VALUE(raiz)) {
      const GType t = json_node_get_value_type(raiz);
      if (t == G_TYPE_INT64)
        l.numero = std::to_string(json_node_get_int(raiz));
      // Seventeen significant digits tell any two doubles apart, and the form gives away an
      // integer that was read as a double: 2^64 comes out as 1.8446744073709552e+19.
      if (t == G_TYPE_DOUBLE)
        l.numero = g_strdup_printf("%.17g", json_node_get_double(raiz));
    }
  }
  // The root belongs to the parser, so the verdict and the number must be taken out before this.
  g_object_unref(lector);
  return l;
}

// --- the bridge's reader ----------------------------------------------------------------------

Lectura con_el_puente(std::string_view texto) {
  Lectura l;
  auto leido = velmor::shell::leer_json(texto);
  l.aceptado = leido.has_value();
  if (l.aceptado && leido->es_numero()) {
    // The node's type is checked as well as the conversion, so a number held as a double is
    // printed in the double form even if it converts to an integer.
    if (auto n = leido->como_entero(); n && json_node_get_value_type(leido->nodo()) == G_TYPE_INT64)
      l.numero = std::to_string(*n);
    else
      l.numero = g_strdup_printf("%.17g", leido->como_numero());
  }
  return l;
}

// --- nlohmann, as a DOM -----------------------------------------------------------------------

Lectura con_nlohmann(std::string_view texto) {
  Lectura l;
  // The last three arguments mean no callback, no exceptions and no tolerance for comments. A bad
  // text therefore comes back as a discarded value instead of a throw.
  const auto j = nlohmann::json::parse(texto.begin(), texto.end(), nullptr, false, false);
  l.aceptado = !j.is_discarded();
  if (l.aceptado && j.is_number()) {
    // nlohmann counts unsigned values as integers too, so they are excluded here and read as
    // uint64 below. Otherwise 2^63, which does not fit in an int64, would be printed wrongly.
    if (j.is_number_integer() && !j.is_number_unsigned())
      l.numero = std::to_string(j.get<std::int64_t>());
    else if (j.is_number_unsigned())
      l.numero = std::to_string(j.get<std::uint64_t>());
    else
      l.numero = g_strdup_printf("%.17g", j.get<double>());
  }
  return l;
}

// --- RapidJSON --------------------------------------------------------------------------------

Lectura con_rapidjson(std::string_view texto) {
  Lectura l;
  rapidjson::Document d;
  // RapidJSON does not check the encoding of its input unless this flag is given. The length is
  // passed because one of the cases has a NUL inside it.
  d.Parse<rapidjson::kParseValidateEncodingFlag>(texto.data(), texto.size());
  l.aceptado = !d.HasParseError();
  if (l.aceptado && d.IsNumber()) {
    if (d.IsInt64())
      l.numero = std::to_string(d.GetInt64());
    else if (d.IsUint64())
      l.numero = std::to_string(d.GetUint64());
    else
      l.numero = g_strdup_printf("%.17g", d.GetDouble());
  }
  return l;
}

// --- simdjson ---------------------------------------------------------------------------------

Lectura con_simdjson(std::string_view texto) {
  // Kept between calls so that its buffers are reused, as simdjson intends. Elements point into
  // the parser and last until its next parse, so the number is copied out before returning.
  // Sharing it also means this function must not run on two threads at once.
  static simdjson::dom::parser lector;
  Lectura l;
  // simdjson may read beyond the end of the text and needs padding there. The copy that provides
  // it is part of the time measured.
  const simdjson::padded_string copia(texto.data(), texto.size());
  simdjson::dom::element raiz;
  l.aceptado = lector.parse(copia).get(raiz) == simdjson::SUCCESS;
  if (l.aceptado) {
    // The order matters: get_double also accepts integers, so it comes last, and get_uint64
    // catches the range from 2^63 up that get_int64 refuses. A root that is not a number fails all
    // three and leaves the text empty.
    if (int64_t i; raiz.get_int64().get(i) == simdjson::SUCCESS)
      l.numero = std::to_string(i);
    else if (uint64_t u; raiz.get_uint64().get(u) == simdjson::SUCCESS)
      l.numero = std::to_string(u);
    else if (double d; raiz.get_double().get(d) == simdjson::SUCCESS)
      l.numero = g_strdup_printf("%.17g", d);
  }
  return l;
}

// --- JsonCpp, in its strict mode ---------------------------------------------------------------

Lectura con_jsoncpp(std::string_view texto) {
  static const std::unique_ptr<Json::CharReader> lector = [] {
    Json::CharReaderBuilder b;
    // strictMode replaces the settings, so the change to strictRoot has to follow it.
    Json::CharReaderBuilder::strictMode(&b.settings_);
    b.settings_["strictRoot"] = false;  // RFC 8259 allows any value at the top
    return std::unique_ptr<Json::CharReader>(b.newCharReader());
  }();
  Lectura l;
  Json::Value v;
  std::string error;
  l.aceptado = lector->parse(texto.data(), texto.data() + texto.size(), &v, &error);
  if (l.aceptado && v.isNumeric()) {
    if (v.isInt64())
      l.numero = std::to_string(v.asInt64());
    else if (v.isUInt64())
      l.numero = std::to_string(v.asUInt64());
    else
      l.numero = g_strdup_printf("%.17g", v.asDouble());
  }
  return l;
}

struct Lector {
  const char* nombre;
  std::function<Lectura(std::string_view)> leer;
};

// The text is a std::string because one case has a NUL in the middle, which a plain C string would
// cut off.
struct Caso {
  const char* descripcion;
  std::string texto;
  bool debe_aceptarse;  // by RFC 8259 and the bridge's own rules
};

std::string llamada_grande(std::size_t bytes) {
  // What a page sends when it hands over a list of numbers, say pixels: the worst case for a
  // reader that builds one node per value.
  std::string t = R"({"id":7,"cmd":"plugin:image|new","args":{"width":1,"height":1,"rgba":[)";
  // Each round adds 13 bytes, so the list overshoots the requested size by at most 12 before the
  // closing 4 are added. The final 0 follows the last comma, without which strict readers would
  // refuse the text.
  while (t.size() < bytes)
    t += "255,0,17,128,";
  t += "0]}}";
  return t;
}

std::string llamada_de_textos(std::size_t bytes) {
  // The doubled backslashes leave JSON escapes in the text, so the readers have to decode them and
  // cannot just copy the bytes.
  std::string t = R"({"id":8,"cmd":"plugin:path|join","args":{"paths":[)";
  while (t.size() < bytes)
    t += "\"carpeta/\\u00f1and\\u00fa/archivo.txt\",";
  t += "\"x\"]}}";
  return t;
}

// Gives the median, which a few slow runs hardly move; for 40 runs that is the 21st smallest. A
// refused text gives -1, which the table prints as it is. At least one run is needed, since the
// middle element is read without a check for an empty list.
double microsegundos(const Lector& lector, const std::string& texto, int veces) {
  std::vector<double> tiempos;
  for (int i = 0; i < veces; ++i) {
    const auto inicio = std::chrono::steady_clock::now();
    // The result outlives the second clock reading, so freeing it is not timed, but whatever the
    // reader frees before returning is.
    const Lectura l = lector.leer(texto);
    const auto fin = std::chrono::steady_clock::now();
    if (!l.aceptado)
      return -1;
    tiempos.push_back(std::chrono::duration<double, std::micro>(fin - inicio).count());
  }
  std::sort(tiempos.begin(), tiempos.end());
  return tiempos[tiempos.size() / 2];
}

}  // namespace

int main() {
  const std::vector<Lector> lectores = {
      {"json-glib + checks", con_json_glib},
      {"bridge (nlohmann SAX)", con_el_puente},
      {"nlohmann DOM", con_nlohmann},
      {"RapidJSON", con_rapidjson},
      {"simdjson", con_simdjson},
      {"JsonCpp strict", con_jsoncpp},
  };
  // The NUL case gives its length explicitly, because otherwise the string would end at "[1]",
  // which is valid JSON. The texts of 64 and 65 levels sit on either side of the depth limit.
  const std::vector<Caso> casos = {
      {"single quotes", "{'a':1}", false},
      {"comment", "[1 /* c */]", false},
      {"hex number", "[0x10]", false},
      {"leading zero", "[010]", false},
      {"trailing comma", "[1,]", false},
      {"NaN", "[NaN]", false},
      {"plus sign", "[+1]", false},
      {"second value", "[1] [2]", false},
      {"NUL byte, then more", std::string("[1]\0[", 5), false},
      {"raw control character", "[\"a\tb\"]", false},
      {"lone high surrogate", R"(["\ud800"])", false},
      {"lone low surrogate", R"(["\udc00"])", false},
      {"surrogates reversed", R"(["\udc00\ud800"])", false},
      {"UTF-8 overlong /", "[\"\xc0\xaf\"]", false},
      {"UTF-8 encoded surrogate", "[\"\xed\xa0\x80\"]", false},
      {"UTF-8 past U+10FFFF", "[\"\xf4\x90\x80\x80\"]", false},
      {"UTF-8 cut short", "[\"\xe2\x82\"]", false},
      {"escaped U+0000 (bridge refuses)", R"(["a\u0000"])", false},
      {"key given twice (bridge refuses)", R"({"a":1,"a":2})", false},
      {"1e400 (bridge refuses)", "1e400", false},
      {"65 levels (bridge refuses)", std::string(65, '[') + std::string(65, ']'), false},
      {"surrogate pair", R"(["\ud83d\ude00"])", true},
      {"2^64 as an integer", "18446744073709551616", true},
      {"-2^63", "-9223372036854775808", true},
      {"2^63", "9223372036854775808", true},
      {"1e21", "1e21", true},
      {"whitespace around", " \t\r\n[ 1 , \"x\" ] \n", true},
      {"64 levels", std::string(64, '[') + std::string(64, ']'), true},
  };

  std::printf("%-34s", "text");
  for (const auto& l : lectores)
    std::printf(" | %-21s", l.nombre);
  std::printf("\n");
  // Indexed like the readers, whose order also fixes the columns of both tables. This pass runs
  // before the timings, so the parsers kept in static variables already exist when those start.
  std::vector<int> aciertos(lectores.size(), 0);
  for (const Caso& c : casos) {
    std::printf("%-34s", c.descripcion);
    for (std::size_t i = 0; i < lectores.size(); ++i) {
      const Lectura r = lectores[i].leer(c.texto);
      // Refusing a bad text scores the same as accepting a good one. The number read is shown
      // beside the verdict but does not count.
      const bool bien = r.aceptado == c.debe_aceptarse;
      aciertos[i] += bien;
      std::string celda = r.aceptado ? "accepts" : "refuses";
      if (!r.numero.empty())
        celda += " " + r.numero;
      std::printf(" | %-21s", (celda + (bien ? "" : " (!)")).c_str());
    }
    std::printf("\n");
  }
  std::printf("%-34s", "as the bridge needs");
  for (std::size_t i = 0; i < lectores.size(); ++i)
    std::printf(" | %2d of %-15zu", aciertos[i], casos.size());
  std::printf("\n\nmedian time to read one text (us)\n");

  const std::string pequena =
      R"({"id":12,"cmd":"plugin:window|inner_size","args":{"label":"main"}})";
  const std::string numeros = llamada_grande(1000000);
  const std::string textos = llamada_de_textos(1000000);
  std::printf("%-34s", "text");
  for (const auto& l : lectores)
    std::printf(" | %-21s", l.nombre);
  std::printf("\n");
  const std::pair<const char*, const std::string*> medidas[] = {
      {"small call (68 B)", &pequena}, {"1 MB of numbers", &numeros}, {"1 MB of strings", &textos}};
  for (const auto& [nombre, texto] : medidas) {
    std::printf("%-34s", nombre);
    // The small call is read 20,000 times and each megabyte text 40 times.
    const int veces = texto->size() < 1000 ? 20000 : 40;
    for (const auto& l : lectores)
      std::printf(" | %21.1f", microsegundos(l, *texto, veces));
    std::printf("\n");
  }
  return 0;
}
