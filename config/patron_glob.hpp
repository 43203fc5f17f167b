// Glob patterns over window labels and page addresses, read character by character in UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"

namespace velmor::config {

// A glob pattern: "*" matches any run of characters, "?" one character, "[...]" one character
// of a set ("[!...]" one outside it, "a-z" a range, a "]" right after the opening bracket a
// plain bracket) and "\" takes the next character literally. Characters are UTF-8 code points;
// a byte that is not valid UTF-8 counts as one character of its own. A pattern without any of
// these signs matches exactly its own text.
class PatronGlob {
 public:
  static expected<PatronGlob, Error> leer(std::string_view texto);

  bool coincide(std::string_view texto) const;
  const std::string& texto() const { return texto_; }

 private:
  enum class Tipo : std::uint8_t { byte, un_caracter, cualquier_secuencia, clase };
  struct Elemento {
    Tipo tipo;
    bool negada;          // clase only
    std::uint8_t byte;    // byte only
    std::uint32_t desde;  // clase only: its ranges are rangos_[desde, hasta)
    std::uint32_t hasta;
  };
  struct Rango {
    char32_t primero;
    char32_t ultimo;
  };

  PatronGlob() = default;
  bool en_clase(const Elemento& clase, char32_t caracter) const;

  std::string texto_;
  std::vector<Elemento> elementos_;
  std::vector<Rango> rangos_;
};

}  // namespace velmor::config
