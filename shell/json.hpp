// JSON values as the desktop bridge carries them: arguments from pages and results back to
// them. A `Json` owns one json-glib node; copies share the node's contents, which nobody
// changes once a value is built.
#pragma once

#include <json-glib/json-glib.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/resultado.hpp"

namespace velmor::shell {

class Json {
 public:
  Json();  // null
  Json(const Json& otro);
  Json(Json&& otro) noexcept;
  Json& operator=(Json otro) noexcept;
  ~Json();

  static Json nulo() { return Json(); }
  static Json booleano(bool valor);
  static Json entero(std::int64_t valor);
  static Json numero(double valor);
  static Json texto(std::string_view valor);
  static Json lista(const std::vector<Json>& elementos);
  static Json objeto(std::initializer_list<std::pair<std::string_view, Json>> miembros);
  // Takes over a node the caller owns.
  static Json adoptar(JsonNode* nodo);

  JsonNodeType tipo() const { return json_node_get_node_type(nodo_); }
  bool es_nulo() const { return JSON_NODE_HOLDS_NULL(nodo_); }
  bool es_objeto() const { return JSON_NODE_HOLDS_OBJECT(nodo_); }
  bool es_lista() const { return JSON_NODE_HOLDS_ARRAY(nodo_); }
  bool es_texto() const;
  bool es_booleano() const;
  bool es_numero() const;

  // Member of an object; nothing when this is not an object or has no such member.
  std::optional<Json> miembro(std::string_view nombre) const;
  // Elements of a list; empty when this is not a list.
  std::vector<Json> elementos() const;
  std::size_t tamano_de_lista() const;

  // Only meaningful for values of the matching type.
  std::string como_texto() const;
  bool como_booleano() const;
  double como_numero() const;
  // The number when it is integral and fits in 64 bits.
  std::optional<std::int64_t> como_entero() const;

  // Always valid JSON: non-finite numbers are written as null, as JavaScript writes them, and
  // a string that is not UTF-8 has its bad bytes replaced by U+FFFD.
  std::string serializar() const;
  JsonNode* nodo() const { return nodo_; }

 private:
  explicit Json(JsonNode* nodo) : nodo_(nodo) {}
  JsonNode* nodo_;
};

// Nesting deeper than this is refused: a page could otherwise send a text of nothing but
// brackets and make every later walk over the value deep.
inline constexpr std::size_t profundidad_maxima_de_json = 64;

// Parses one JSON text by RFC 8259 and nothing more lenient: no comments, single quotes, hex
// or leading zeros, no trailing commas, no second value. Fails with a message on bad syntax,
// on a text or a decoded string or key that is not UTF-8 (a lone surrogate escape included),
// on a string or key holding U+0000 (C code would see it cut short there), on a key given
// twice in one object, on a number beyond the range of a double, and on nesting deeper than
// profundidad_maxima_de_json. Integers that fit in 64 signed bits stay exact; larger ones are
// read as the nearest double, as a page's own JSON.parse reads them.
expected<Json, Error> leer_json(std::string_view texto);

// The top-level member "cmd" of an object text, when it is a string, read as strictly as
// leer_json would and without reading what follows it. Nothing when the text is not an object,
// has no such member before a syntax error or its end, or the member is not a string.
std::optional<std::string> leer_comando_sin_leer_el_resto(std::string_view texto);

}  // namespace velmor::shell
