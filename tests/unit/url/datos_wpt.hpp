// Reads the web-platform-tests URL data (urltestdata.json) into test cases. Shared by the
// URL parser's unit test and its benchmark. A small JSON reader, enough for this file: an
// array of strings (comments) and of objects whose values are strings, null or booleans;
// nested values are skipped. Its strings keep embedded NUL characters, which the data uses.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmor::url::prueba {

// Values are sorted by type into two maps. A null keeps its key, so it can be told from an absent
// one; numbers and nested values leave no entry.
struct JsonObject {
  std::map<std::string, std::optional<std::string>> strings;  // nullopt for null
  std::map<std::string, bool> booleans;
};
using JsonItem = std::variant<std::string, JsonObject>;

// All methods share one cursor, pos_, and each leaves it just after what it has read. The text is
// only viewed, so it must outlive the reader. ok_ starts true, is cleared by expect() on a
// mismatch and is not set again.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::vector<JsonItem> read_top_array() {
    std::vector<JsonItem> items;
    expect('[');
    while (true) {
      skip_space();
      if (peek() == ']')
        break;
      // The first character decides the kind: a quote starts a comment string, and anything else
      // is read as an object.
      if (peek() == '"') {
        items.emplace_back(read_string());
      } else {
        items.emplace_back(read_object());
      }
      skip_space();
      if (peek() == ',')
        ++pos_;
    }
    return items;
  }

  bool ok() const { return ok_; }

 private:
  // Gives '\0' at the end of the text, so callers can compare the next character without a bounds
  // check.
  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }
  // Skips white space before comparing. A mismatch also moves the cursor to the end, and
  // read_object's loop stops because it tests ok_.
  void expect(char c) {
    skip_space();
    if (peek() != c) {
      ok_ = false;
      pos_ = text_.size();
      return;
    }
    ++pos_;
  }

  // The first byte tells the length and each later byte carries six bits. For U+00E9, 0xE9 >> 6 is
  // 3 and gives C3, and the low six bits, 0x29, give A9. The caller has already replaced
  // surrogates, which have no UTF-8 form.
  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Each digit shifts the value by four bits, so "00e9" gives 0xE9, and the cursor ends after the
  // digits.
  std::uint32_t read_hex4() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4 && pos_ < text_.size(); ++i, ++pos_) {
      const char c = text_[pos_];
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<std::uint32_t>(c - '0');
      if (c >= 'a' && c <= 'f')
        value |= static_cast<std::uint32_t>(c - 'a' + 10);
      if (c >= 'A' && c <= 'F')
        value |= static_cast<std::uint32_t>(c - 'A' + 10);
    }
    return value;
  }

  // Lone surrogates become U+FFFD, as a browser's conversion to a scalar-value string does.
  std::string read_string() {
    expect('"');
    std::string out;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      const char c = text_[pos_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      const char e = text_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          std::uint32_t cp = read_hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const std::size_t save = pos_;
            pos_ += 2;
            const std::uint32_t low = read_hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              // Each half carries ten bits. For D83D DE00 that is 0x10000 + (0x3D << 10) + 0x200 =
              // 0x1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = save;
            }
          }
          if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
          append_utf8(out, cp);
          break;
        }
        default:
          out += e;  // \" \\ \/
      }
    }
    ++pos_;
    return out;
  }

  // Moves past one value without keeping it, calling itself for nested ones. Strings go through
  // read_string so that a bracket or comma inside quotes does not end the value.
  void skip_value() {
    skip_space();
    const char c = peek();
    if (c == '"') {
      read_string();
    } else if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++pos_;
      while (true) {
        skip_space();
        if (peek() == close || pos_ >= text_.size())
          break;
        if (c == '{') {
          read_string();
          expect(':');
        }
        skip_value();
        skip_space();
        if (peek() == ',')
          ++pos_;
      }
      ++pos_;
    } else {
      // A number or bare word runs up to the next delimiter, which stays unread for the caller.
      while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' &&
             text_[pos_] != ']') {
        ++pos_;
      }
    }
  }

  JsonObject read_object() {
    JsonObject object;
    expect('{');
    while (ok_) {
      skip_space();
      if (peek() == '}')
        break;
      const std::string key = read_string();
      expect(':');
      skip_space();
      if (peek() == '"') {
        // Assignment means that a repeated key keeps its last value.
        object.strings[key] = read_string();
      } else if (text_.substr(pos_, 4) == "null") {
        object.strings[key] = std::nullopt;
        pos_ += 4;
      } else if (text_.substr(pos_, 4) == "true") {
        object.booleans[key] = true;
        pos_ += 4;
      } else if (text_.substr(pos_, 5) == "false") {
        object.booleans[key] = false;
        pos_ += 5;
      } else {
        skip_value();
      }
      skip_space();
      if (peek() == ',')
        ++pos_;
    }
    ++pos_;
    return object;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// base is empty both when the data gives null and when it has no such key.
struct CasoWpt {
  std::string input;
  std::optional<std::string> base;
  bool failure = false;
  // The expected getter values by name ("href", "protocol", ..., "origin" where given).
  std::map<std::string, std::string> esperado;
};

// Nothing when the file cannot be read or is not such JSON.
inline std::optional<std::vector<CasoWpt>> leer_casos_wpt(const std::string& ruta) {
  std::ifstream fichero(ruta, std::ios::binary);
  if (!fichero)
    return std::nullopt;
  std::stringstream contenido;
  contenido << fichero.rdbuf();
  // Must stay a named variable: the reader holds only a view of it.
  const std::string texto = contenido.str();
  JsonReader lector(texto);
  const std::vector<JsonItem> elementos = lector.read_top_array();
  if (!lector.ok())
    return std::nullopt;
  std::vector<CasoWpt> casos;
  for (const JsonItem& elemento : elementos) {
    const auto* objeto = std::get_if<JsonObject>(&elemento);
    if (objeto == nullptr)
      continue;  // a comment
    const auto input = objeto->strings.find("input");
    const auto base = objeto->strings.find("base");
    // An object without a string "input" rejects the whole file instead of being skipped, so a
    // damaged case cannot quietly reduce the coverage.
    if (input == objeto->strings.end() || !input->second)
      return std::nullopt;
    CasoWpt caso;
    caso.input = *input->second;
    if (base != objeto->strings.end())
      caso.base = base->second;
    // The presence of the boolean key decides; its value is not looked at.
    caso.failure = objeto->booleans.contains("failure");
    for (const auto& [nombre, valor] : objeto->strings) {
      // Null values are dropped. The URL test skips a getter whose name is missing here, so such a
      // component goes unchecked.
      if (nombre != "input" && nombre != "base" && valor)
        caso.esperado[nombre] = *valor;
    }
    casos.push_back(std::move(caso));
  }
  return casos;
}

}  // namespace velmor::url::prueba
