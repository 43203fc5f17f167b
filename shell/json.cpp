#include "shell/json.hpp"

#include <cmath>
#include <limits>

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

Json Json::lista(std::vector<Json> elementos) {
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

void Json::poner(std::string_view nombre, Json valor) {
  if (!es_objeto())
    return;
  const std::string clave(nombre);
  json_object_set_member(json_node_get_object(nodo_), clave.c_str(), json_node_copy(valor.nodo_));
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

std::string Json::serializar() const {
  JsonGenerator* generador = json_generator_new();
  json_generator_set_root(generador, nodo_);
  gsize largo = 0;
  gchar* texto = json_generator_to_data(generador, &largo);
  std::string resultado(texto, largo);
  g_free(texto);
  g_object_unref(generador);
  return resultado;
}

std::size_t profundidad_de_json(std::string_view texto, std::size_t limite) {
  std::size_t profundidad = 0;
  std::size_t maxima = 0;
  bool en_cadena = false;
  bool escapado = false;
  for (char c : texto) {
    if (en_cadena) {
      if (escapado) {
        escapado = false;
      } else if (c == '\\') {
        escapado = true;
      } else if (c == '"') {
        en_cadena = false;
      }
      continue;
    }
    if (c == '"') {
      en_cadena = true;
    } else if (c == '[' || c == '{') {
      ++profundidad;
      if (profundidad > maxima)
        maxima = profundidad;
      if (maxima > limite)
        return maxima;
    } else if ((c == ']' || c == '}') && profundidad > 0) {
      --profundidad;
    }
  }
  return maxima;
}

bool hay_nul_escapado(std::string_view texto) {
  bool en_cadena = false;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (!en_cadena) {
      en_cadena = c == '"';
    } else if (c == '"') {
      en_cadena = false;
    } else if (c == '\\') {
      if (texto.substr(i + 1, 5) == "u0000")
        return true;
      ++i;  // the escaped character
    }
  }
  return false;
}

expected<Json, std::string> leer_json(std::string_view texto) {
  if (texto.size() > static_cast<std::size_t>(std::numeric_limits<gssize>::max())) {
    return unexpected(std::string("the JSON text is too large"));
  }
  if (!g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), nullptr)) {
    return unexpected(std::string("the JSON text is not valid UTF-8"));
  }
  if (profundidad_de_json(texto, profundidad_maxima_de_json) > profundidad_maxima_de_json) {
    return unexpected("the JSON text nests deeper than " +
                      std::to_string(profundidad_maxima_de_json) + " levels");
  }
  if (hay_nul_escapado(texto)) {
    return unexpected(std::string("the JSON text has a string with the character U+0000"));
  }
  JsonParser* lector = json_parser_new();
  GError* error = nullptr;
  const bool leido =
      json_parser_load_from_data(lector, texto.data(), static_cast<gssize>(texto.size()), &error);
  if (!leido) {
    std::string mensaje = "invalid JSON: ";
    mensaje += error != nullptr ? error->message : "unreadable";
    g_clear_error(&error);
    g_object_unref(lector);
    return unexpected(std::move(mensaje));
  }
  JsonNode* raiz = json_parser_steal_root(lector);
  g_object_unref(lector);
  if (raiz == nullptr)
    return unexpected(std::string("invalid JSON: the text is empty"));
  return Json::adoptar(raiz);
}

}  // namespace velmor::shell
