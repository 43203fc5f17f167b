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
  static Json lista(std::vector<Json> elementos);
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

  // Adds or replaces a member of an object value.
  void poner(std::string_view nombre, Json valor);

  std::string serializar() const;
  JsonNode* nodo() const { return nodo_; }

 private:
  explicit Json(JsonNode* nodo) : nodo_(nodo) {}
  JsonNode* nodo_;
};

// Nesting deeper than this is refused before parsing: the parser descends recursively, and a
// page could otherwise send a text of nothing but brackets.
inline constexpr std::size_t profundidad_maxima_de_json = 64;

// The depth of the deepest array or object in `texto`, found by a scan that knows strings and
// escapes and nothing else; it stops counting once `limite` is passed.
std::size_t profundidad_de_json(std::string_view texto, std::size_t limite);

// Whether a string of `texto` holds the escape of U+0000. Strings reach C code as
// NUL-terminated text, where such a character would silently cut them short.
bool hay_nul_escapado(std::string_view texto);

// Parses one JSON text. Fails with a message on bad syntax, on a text that is not UTF-8, on a
// string holding U+0000 and on nesting deeper than profundidad_maxima_de_json.
expected<Json, std::string> leer_json(std::string_view texto);

}  // namespace velmor::shell
