// Feeds arbitrary bytes to the bridge's JSON reader, the way a page's call text reaches it, and
// checks what it promises: whatever it accepts was UTF-8 and holds only UTF-8 strings and keys
// without U+0000; what is written back is read again to the same text; and the reader that stops
// at the command name finds the name the full reader finds. Any violation aborts, so the
// fuzzer records the input.
#include <glib.h>
#include <json-glib/json-glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/json.hpp"

namespace {

[[noreturn]] void fallo(const char* que, std::string_view detalle) {
  std::fprintf(stderr, "%s\n  %.*s\n", que, static_cast<int>(detalle.size()), detalle.data());
  std::abort();
}

bool es_utf8(std::string_view texto) {
  return g_utf8_validate(texto.data(), static_cast<gssize>(texto.size()), nullptr);
}

void comprobar_textos(JsonNode* nodo, std::size_t profundidad) {
  if (profundidad > velmor::shell::profundidad_maxima_de_json)
    fallo("a value nests deeper than the limit", "");
  switch (json_node_get_node_type(nodo)) {
    case JSON_NODE_OBJECT: {
      JsonObjectIter iter;
      json_object_iter_init_ordered(&iter, json_node_get_object(nodo));
      const char* clave = nullptr;
      JsonNode* miembro = nullptr;
      while (json_object_iter_next_ordered(&iter, &clave, &miembro)) {
        if (!g_utf8_validate(clave, -1, nullptr))
          fallo("a key is not UTF-8", clave);
        comprobar_textos(miembro, profundidad + 1);
      }
      return;
    }
    case JSON_NODE_ARRAY: {
      JsonArray* lista = json_node_get_array(nodo);
      for (guint i = 0; i < json_array_get_length(lista); ++i)
        comprobar_textos(json_array_get_element(lista, i), profundidad + 1);
      return;
    }
    case JSON_NODE_VALUE:
      if (json_node_get_value_type(nodo) == G_TYPE_STRING &&
          !g_utf8_validate(json_node_get_string(nodo), -1, nullptr)) {
        fallo("a string is not UTF-8", json_node_get_string(nodo));
      }
      return;
    case JSON_NODE_NULL:
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmor::shell;
  const std::string_view entrada(reinterpret_cast<const char*>(data), size);
  const auto leido = leer_json(entrada);
  const auto comando = leer_comando_sin_leer_el_resto(entrada);
  if (comando && (!es_utf8(*comando) || comando->find('\0') != std::string::npos))
    fallo("the command name read alone is not clean text", *comando);
  if (!leido)
    return 0;
  if (!es_utf8(entrada))
    fallo("a text that is not UTF-8 was accepted", entrada);
  comprobar_textos(leido->nodo(), 0);

  const std::string escrito = leido->serializar();
  if (!es_utf8(escrito))
    fallo("what is written is not UTF-8", escrito);
  const auto otra_vez = leer_json(escrito);
  if (!otra_vez)
    fallo("what is written does not read again", escrito + "\n  " + otra_vez.error().mensaje);
  if (otra_vez->serializar() != escrito)
    fallo("what is written changes when read again", escrito);

  // Keys are never repeated, so the first "cmd" is the only one.
  const auto cmd = leido->miembro("cmd");
  const bool hay_comando = cmd && cmd->es_texto();
  if (hay_comando != comando.has_value() || (hay_comando && cmd->como_texto() != *comando))
    fallo("the command name read alone differs from the full reading", entrada);
  return 0;
}
