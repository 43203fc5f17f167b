#include "shell/json.hpp"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace velmor::shell {

Json::Json() : nodo_(json_node_init_null(json_node_alloc())) {}
Json::Json(const Json& otro) : nodo_(json_node_ref(otro.nodo_)) {}
Json::Json(Json&& otro) noexcept : nodo_(std::exchange(otro.nodo_, nullptr)) {}
Json& Json::operator=(Json otro) noexcept {
  std::swap(nodo_, otro.nodo_);
  return *this;
}
Json::~Json() {
  if (nodo_ != nullptr)
    json_node_unref(nodo_);
}

Json Json::adoptar(JsonNode* nodo) {
  return nodo == nullptr ? Json() : Json(nodo);
}

Json Json::booleano(bool valor) {
  return Json(json_node_init_boolean(json_node_alloc(), valor));
}

Json Json::entero(std::int64_t valor) {
  return Json(json_node_init_int(json_node_alloc(), valor));
}

Json Json::numero(double valor) {
  // JSON has no text for NaN or the infinities; null is what JavaScript's own
  // serialisation writes for them.
  if (!std::isfinite(valor))
    return Json();
  return Json(json_node_init_double(json_node_alloc(), valor));
}

Json Json::texto(std::string_view valor) {
  JsonNode* nodo = json_node_alloc();
  json_node_init_string(nodo, nullptr);
  // json_node_set_string wants a NUL-terminated text.
  const std::string copia(valor);
  json_node_set_string(nodo, copia.c_str());
  return Json(nodo);
}

Json Json::lista(const std::vector<Json>& elementos) {
  JsonArray* lista = json_array_sized_new(static_cast<guint>(elementos.size()));
  // A node may have one parent only, so each element goes in as a copy that shares its
  // contents with the original.
  for (const Json& elemento : elementos)
    json_array_add_element(lista, json_node_copy(elemento.nodo_));
  JsonNode* nodo = json_node_init_array(json_node_alloc(), lista);
  json_array_unref(lista);
  return Json(nodo);
}

Json Json::objeto(std::initializer_list<std::pair<std::string_view, Json>> miembros) {
  JsonObject* objeto = json_object_new();
  for (const auto& [nombre, valor] : miembros) {
    const std::string clave(nombre);
    json_object_set_member(objeto, clave.c_str(), json_node_copy(valor.nodo_));
  }
  JsonNode* nodo = json_node_init_object(json_node_alloc(), objeto);
  json_object_unref(objeto);
  return Json(nodo);
}

bool Json::es_texto() const {
  return JSON_NODE_HOLDS_VALUE(nodo_) && json_node_get_value_type(nodo_) == G_TYPE_STRING;
}

bool Json::es_booleano() const {
  return JSON_NODE_HOLDS_VALUE(nodo_) && json_node_get_value_type(nodo_) == G_TYPE_BOOLEAN;
}

bool Json::es_numero() const {
  if (!JSON_NODE_HOLDS_VALUE(nodo_))
    return false;
  const GType tipo = json_node_get_value_type(nodo_);
  return tipo == G_TYPE_INT64 || tipo == G_TYPE_DOUBLE;
}

std::optional<Json> Json::miembro(std::string_view nombre) const {
  if (!es_objeto())
    return std::nullopt;
  const std::string clave(nombre);
  JsonNode* nodo = json_object_get_member(json_node_get_object(nodo_), clave.c_str());
  if (nodo == nullptr)
    return std::nullopt;
  return Json(json_node_ref(nodo));
}

std::vector<Json> Json::elementos() const {
  std::vector<Json> resultado;
  if (!es_lista())
    return resultado;
  JsonArray* lista = json_node_get_array(nodo_);
  const guint cuenta = json_array_get_length(lista);
  resultado.reserve(cuenta);
  for (guint i = 0; i < cuenta; ++i) {
    resultado.push_back(Json(json_node_ref(json_array_get_element(lista, i))));
  }
  return resultado;
}

std::size_t Json::tamano_de_lista() const {
  return es_lista() ? json_array_get_length(json_node_get_array(nodo_)) : 0;
}

std::string Json::como_texto() const {
  const char* texto = es_texto() ? json_node_get_string(nodo_) : nullptr;
  return texto == nullptr ? std::string() : std::string(texto);
}

bool Json::como_booleano() const {
  return es_booleano() && json_node_get_boolean(nodo_);
}

double Json::como_numero() const {
  if (!es_numero())
    return 0;
  return json_node_get_value_type(nodo_) == G_TYPE_INT64
             ? static_cast<double>(json_node_get_int(nodo_))
             : json_node_get_double(nodo_);
}

std::optional<std::int64_t> Json::como_entero() const {
  if (!es_numero())
    return std::nullopt;
  if (json_node_get_value_type(nodo_) == G_TYPE_INT64)
    return json_node_get_int(nodo_);
  const double valor = json_node_get_double(nodo_);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  constexpr double limite = 9223372036854775808.0;
  if (!std::isfinite(valor) || std::trunc(valor) != valor || valor >= limite || valor < -limite) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(valor);
}

namespace {

void escribir_texto(std::string& salida, std::string_view texto) {
  // A string that is not UTF-8 cannot be written as JSON; its bad bytes become U+FFFD.
  g_autofree char* reparado = nullptr;
  if (!g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), nullptr)) {
    reparado = g_utf8_make_valid(texto.data(), static_cast<gssize>(texto.size()));
    texto = reparado;
  }
  constexpr char hex[] = "0123456789abcdef";
  salida += '"';
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const auto c = static_cast<unsigned char>(texto[i]);
    switch (c) {
      case '"':
        salida += "\\\"";
        continue;
      case '\\':
        salida += "\\\\";
        continue;
      case '\n':
        salida += "\\n";
        continue;
      case '\r':
        salida += "\\r";
        continue;
      case '\t':
        salida += "\\t";
        continue;
      default:
        break;
    }
    if (c < 0x20) {
      salida += "\\u00";
      salida += hex[c >> 4];
      salida += hex[c & 0xf];
      continue;
    }
    // U+2028 and U+2029 are JSON but ended string literals in older JavaScript; the text is
    // also pasted into scripts, so they go escaped.
    if (c == 0xe2 && i + 2 < texto.size() && static_cast<unsigned char>(texto[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(texto[i + 2]) & 0xfe) == 0xa8) {
      salida += static_cast<unsigned char>(texto[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    salida += static_cast<char>(c);
  }
  salida += '"';
}

void escribir_numero(std::string& salida, double valor) {
  if (!std::isfinite(valor)) {
    salida += "null";
    return;
  }
  // Negative zero is written "0", as JavaScript writes it: "-0" would read back as the
  // integer 0, and the same value would have two texts.
  if (valor == 0)
    valor = 0;
  // The shortest text that reads back as the same double; "1e+21" and "1e-07" are JSON.
  char texto[32];
  const auto [fin, error] = std::to_chars(std::begin(texto), std::end(texto), valor);
  salida.append(texto, error == std::errc() ? fin : texto);
}

void escribir(std::string& salida, JsonNode* nodo) {
  switch (json_node_get_node_type(nodo)) {
    case JSON_NODE_NULL:
      salida += "null";
      return;
    case JSON_NODE_OBJECT: {
      salida += '{';
      JsonObjectIter iter;
      json_object_iter_init_ordered(&iter, json_node_get_object(nodo));
      const char* clave = nullptr;
      JsonNode* miembro = nullptr;
      bool primero = true;
      while (json_object_iter_next_ordered(&iter, &clave, &miembro)) {
        if (!primero)
          salida += ',';
        primero = false;
        escribir_texto(salida, clave);
        salida += ':';
        escribir(salida, miembro);
      }
      salida += '}';
      return;
    }
    case JSON_NODE_ARRAY: {
      salida += '[';
      JsonArray* lista = json_node_get_array(nodo);
      const guint cuenta = json_array_get_length(lista);
      for (guint i = 0; i < cuenta; ++i) {
        if (i > 0)
          salida += ',';
        escribir(salida, json_array_get_element(lista, i));
      }
      salida += ']';
      return;
    }
    case JSON_NODE_VALUE:
      break;
  }
  const GType tipo = json_node_get_value_type(nodo);
  if (tipo == G_TYPE_STRING) {
    const char* texto = json_node_get_string(nodo);
    escribir_texto(salida, texto == nullptr ? "" : texto);
  } else if (tipo == G_TYPE_BOOLEAN) {
    salida += json_node_get_boolean(nodo) ? "true" : "false";
  } else if (tipo == G_TYPE_INT64) {
    char texto[24];
    const auto [fin, error] =
        std::to_chars(std::begin(texto), std::end(texto), json_node_get_int(nodo));
    salida.append(texto, error == std::errc() ? fin : texto);
  } else if (tipo == G_TYPE_DOUBLE) {
    escribir_numero(salida, json_node_get_double(nodo));
  } else {
    salida += "null";
  }
}

using Lector = nlohmann::json;

// What went wrong, said plainly for the cases a page is most likely to meet, and otherwise in
// the reader's words without its tag and without the text it last read, which may be long.
std::string motivo_del_lector(std::size_t posicion, const nlohmann::detail::exception& fallo) {
  std::string_view texto = fallo.what();
  const std::string en = " (at byte " + std::to_string(posicion) + ")";
  if (texto.find("expected end of input") != std::string_view::npos)
    return "the text goes on after its one JSON value" + en;
  if (texto.find("U+D800..U+DBFF must be followed by") != std::string_view::npos) {
    return "a lone surrogate escape: a \\uD800-\\uDBFF half with no \\uDC00-\\uDFFF half "
           "after it is no character" +
           en;
  }
  if (texto.find("U+DC00..U+DFFF must follow") != std::string_view::npos) {
    return "a lone surrogate escape: a \\uDC00-\\uDFFF half with no \\uD800-\\uDBFF half "
           "before it is no character" +
           en;
  }
  // "[json.exception.parse_error.101] parse error at line 1, column 3: ...; last read: '...'"
  if (texto.starts_with('[')) {
    if (const auto fin = texto.find("] "); fin != std::string_view::npos)
      texto.remove_prefix(fin + 2);
  }
  if (const auto leido = texto.find("; last read:"); leido != std::string_view::npos)
    texto = texto.substr(0, leido);
  return std::string(texto);
}

// Where a text stops being UTF-8, and how. A surrogate half written as raw bytes (ED A0..BF xx,
// as a string with a lone half comes out of some converters) is named as what it is.
std::optional<std::string> fallo_de_codificacion(std::string_view texto) {
  const char* fin = nullptr;
  if (g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), &fin))
    return std::nullopt;
  const auto donde = static_cast<std::size_t>(fin - texto.data());
  const auto byte = [&](std::size_t i) {
    return i < texto.size() ? static_cast<unsigned char>(texto[i]) : 0u;
  };
  const std::string en = " (at byte " + std::to_string(donde) + ")";
  if (byte(donde) == 0xED && (byte(donde + 1) & 0xE0) == 0xA0 && (byte(donde + 2) & 0xC0) == 0x80) {
    const unsigned punto = 0xD000 | ((byte(donde + 1) & 0x3F) << 6) | (byte(donde + 2) & 0x3F);
    char hex[8];
    g_snprintf(hex, sizeof hex, "%04X", punto);
    return "invalid JSON: a lone surrogate U+" + std::string(hex) +
           " written raw: it is no character, and the text is not valid UTF-8" + en;
  }
  return "invalid JSON: the text is not valid UTF-8" + en;
}

// Checks a decoded string or key: the reader has already refused bad bytes and lone surrogate
// escapes, and this holds whatever reader sits underneath.
std::optional<std::string> fallo_de_texto(const std::string& texto) {
  if (texto.find('\0') != std::string::npos)
    return "a string with the character U+0000";
  if (!g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), nullptr))
    return "a string that is not valid UTF-8";
  return std::nullopt;
}

// The value types the strict reader hands to an event handler.
struct TiposDelLector {
  using number_integer_t = Lector::number_integer_t;
  using number_unsigned_t = Lector::number_unsigned_t;
  using number_float_t = Lector::number_float_t;
  using string_t = Lector::string_t;
  using binary_t = Lector::binary_t;
};

// Builds json-glib nodes from the strict reader's events, so the text is read once.
class Constructor : public TiposDelLector {
 public:
  ~Constructor() {
    if (raiz_ != nullptr)
      json_node_unref(raiz_);
  }

  bool null() { return poner(json_node_init_null(json_node_alloc())); }
  bool boolean(bool valor) { return poner(json_node_init_boolean(json_node_alloc(), valor)); }
  bool number_integer(number_integer_t valor) {
    return poner(json_node_init_int(json_node_alloc(), valor));
  }
  bool number_unsigned(number_unsigned_t valor) {
    if (valor <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
      return poner(json_node_init_int(json_node_alloc(), static_cast<std::int64_t>(valor)));
    return poner(json_node_init_double(json_node_alloc(), static_cast<double>(valor)));
  }
  bool number_float(number_float_t valor, const string_t& /*texto*/) {
    if (!std::isfinite(valor))
      return fallar("invalid JSON: a number is out of range");
    return poner(json_node_init_double(json_node_alloc(), valor));
  }
  bool string(string_t& valor) {
    if (auto fallo = fallo_de_texto(valor))
      return fallar("the JSON text has " + *fallo);
    JsonNode* nodo = json_node_init_string(json_node_alloc(), valor.c_str());
    return poner(nodo);
  }
  bool binary(binary_t& /*valor*/) { return fallar("invalid JSON"); }
  bool start_object(std::size_t /*cuenta*/) {
    JsonObject* objeto = json_object_new();
    JsonNode* nodo = json_node_init_object(json_node_alloc(), objeto);
    json_object_unref(objeto);
    return abrir(nodo);
  }
  bool key(string_t& clave) {
    if (auto fallo = fallo_de_texto(clave))
      return fallar("the JSON text has " + *fallo);
    if (json_object_has_member(json_node_get_object(abiertos_.back()), clave.c_str()))
      return fallar("invalid JSON: the key \"" + clave + "\" is given twice in one object");
    clave_ = std::move(clave);
    return true;
  }
  bool end_object() { return cerrar(); }
  bool start_array(std::size_t /*cuenta*/) {
    JsonArray* lista = json_array_new();
    JsonNode* nodo = json_node_init_array(json_node_alloc(), lista);
    json_array_unref(lista);
    return abrir(nodo);
  }
  bool end_array() { return cerrar(); }
  bool parse_error(std::size_t posicion, const std::string& /*ultimo*/,
                   const nlohmann::detail::exception& fallo) {
    return fallar("invalid JSON: " + motivo_del_lector(posicion, fallo));
  }

  JsonNode* soltar() { return std::exchange(raiz_, nullptr); }
  const std::string& error() const { return error_; }

 private:
  bool fallar(std::string motivo) {
    if (error_.empty())
      error_ = std::move(motivo);
    return false;
  }

  // Takes over `nodo`: into the open container, or as the root.
  bool poner(JsonNode* nodo) {
    if (abiertos_.empty()) {
      raiz_ = nodo;
      return true;
    }
    JsonNode* padre = abiertos_.back();
    if (JSON_NODE_HOLDS_OBJECT(padre)) {
      json_object_set_member(json_node_get_object(padre), clave_.c_str(), nodo);
    } else {
      json_array_add_element(json_node_get_array(padre), nodo);
    }
    return true;
  }

  bool abrir(JsonNode* nodo) {
    if (abiertos_.size() >= profundidad_maxima_de_json) {
      json_node_unref(nodo);
      return fallar("the JSON text nests deeper than " +
                    std::to_string(profundidad_maxima_de_json) + " levels");
    }
    poner(nodo);
    abiertos_.push_back(nodo);
    return true;
  }

  bool cerrar() {
    abiertos_.pop_back();
    return true;
  }

  JsonNode* raiz_ = nullptr;
  std::vector<JsonNode*> abiertos_;  // borrowed: each is owned by its parent or is the root
  std::string clave_;
  std::string error_;
};

// Reads only as far as the top-level "cmd" member.
class BuscadorDeComando : public TiposDelLector {
 public:
  bool null() { return valor(); }
  bool boolean(bool) { return valor(); }
  bool number_integer(number_integer_t) { return valor(); }
  bool number_unsigned(number_unsigned_t) { return valor(); }
  bool number_float(number_float_t, const string_t&) { return valor(); }
  bool string(string_t& texto) {
    if (profundidad_ == 1 && es_el_comando_) {
      if (!fallo_de_texto(texto))
        comando_ = std::move(texto);
      return false;
    }
    return valor();
  }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return abrir(); }
  bool key(string_t& clave) {
    es_el_comando_ = profundidad_ == 1 && clave == "cmd";
    return true;
  }
  bool end_object() { return cerrar(); }
  bool start_array(std::size_t) {
    if (profundidad_ == 0)
      return false;  // not an object
    return abrir();
  }
  bool end_array() { return cerrar(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

  std::optional<std::string> comando_;

 private:
  bool valor() {
    // A "cmd" that is not a string ends the search; so does a top level that is no object.
    return !(profundidad_ <= 1 && (profundidad_ == 0 || es_el_comando_));
  }
  bool abrir() {
    if (profundidad_ == 1 && es_el_comando_)
      return false;
    if (++profundidad_ > profundidad_maxima_de_json)
      return false;
    return true;
  }
  bool cerrar() {
    --profundidad_;
    return true;
  }

  std::size_t profundidad_ = 0;
  bool es_el_comando_ = false;
};

}  // namespace

std::string Json::serializar() const {
  std::string salida;
  escribir(salida, nodo_);
  return salida;
}

expected<Json, Error> leer_json(std::string_view texto) {
  if (texto.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return unexpected(std::string("invalid JSON: the text is empty"));
  // The reader takes a NUL byte for the end of its input, and JSON has no place for one outside
  // a string, nor inside unescaped: a text that holds one is refused whole.
  if (texto.find('\0') != std::string_view::npos)
    return unexpected(std::string("invalid JSON: the text holds a NUL byte (U+0000)"));
  if (auto fallo = fallo_de_codificacion(texto))
    return unexpected(std::move(*fallo));
  Constructor constructor;
  const bool leido = Lector::sax_parse(texto.begin(), texto.end(), &constructor,
                                       nlohmann::json::input_format_t::json,
                                       /*strict=*/true, /*ignore_comments=*/false);
  if (!leido || !constructor.error().empty()) {
    return unexpected(constructor.error().empty() ? std::string("invalid JSON")
                                                  : constructor.error());
  }
  JsonNode* raiz = constructor.soltar();
  if (raiz == nullptr)
    return unexpected(std::string("invalid JSON: the text is empty"));
  return Json::adoptar(raiz);
}

std::optional<std::string> leer_comando_sin_leer_el_resto(std::string_view texto) {
  BuscadorDeComando buscador;
  // As for leer_json, a NUL byte ends nothing: the text is read only up to it, and is refused
  // by the full reader anyway.
  texto = texto.substr(0, texto.find('\0'));
  Lector::sax_parse(texto.begin(), texto.end(), &buscador, nlohmann::json::input_format_t::json,
                    /*strict=*/true, /*ignore_comments=*/false);
  return std::move(buscador.comando_);
}

}  // namespace velmor::shell
