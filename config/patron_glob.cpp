/*
 * Compiles a glob into a flat list of elements and matches texts against that list.
 * PatronGlob::leer checks the pattern once and fills elementos_, keeping the ranges of all classes
 * together in rangos_; coincide then walks elements and text with one index each, and can no
 * longer fail on a bad pattern. Both sides decode through leer_caracter, so pattern and text agree
 * on where a character ends. Literals are stored and compared byte by byte, while "?", classes and
 * the retry after a star step by whole characters.
 */
#include "config/patron_glob.hpp"

#include <cstddef>
#include <string>
#include <utility>

namespace velmor::config {
namespace {

// UTF-8, read one character at a time.

struct Caracter {
  char32_t valor;
  std::size_t largo;
  bool valido;
};

// A byte that does not start a valid UTF-8 sequence stands for itself, mapped above the
// code-point range so that it can never equal a real character.
constexpr Caracter byte_suelto(unsigned char byte) {
  // Byte 0xFF becomes 0x1100FF. Class ranges are built from valid characters and end at 0x10FFFF
  // at most, so a stray byte falls in none of them, yet a negated class, "?" and "*" still take
  // it.
  return {static_cast<char32_t>(0x110000 + byte), 1, false};
}

// Needs posicion < texto.size(). The result's largo is at least 1 even for a bad byte, which is
// what keeps the callers' loops advancing.
Caracter leer_caracter(std::string_view texto, std::size_t posicion) {
  const auto primero = static_cast<unsigned char>(texto[posicion]);
  if (primero < 0x80)
    return {primero, 1, true};
  std::size_t largo = 0;
  char32_t valor = 0;
  // The smallest value that needs this many bytes: C0 AF decodes to 0x2F, below 0x80, and is
  // refused as overlong.
  char32_t minimo = 0;
  if ((primero & 0xE0) == 0xC0) {
    largo = 2, valor = primero & 0x1F, minimo = 0x80;
  } else if ((primero & 0xF0) == 0xE0) {
    largo = 3, valor = primero & 0x0F, minimo = 0x800;
  } else if ((primero & 0xF8) == 0xF0) {
    largo = 4, valor = primero & 0x07, minimo = 0x10000;
  } else {
    return byte_suelto(primero);
  }
  // A sequence cut short by the end of the text gives up its first byte alone; the bytes after it
  // are read on their own next time.
  if (posicion + largo > texto.size())
    return byte_suelto(primero);
  for (std::size_t k = 1; k < largo; ++k) {
    const auto siguiente = static_cast<unsigned char>(texto[posicion + k]);
    if ((siguiente & 0xC0) != 0x80)
      return byte_suelto(primero);
    // Each continuation byte adds six bits: for C3 A9, 0x03 becomes (0x03 << 6) | 0x29 = 0xE9.
    valor = (valor << 6) | (siguiente & 0x3F);
  }
  // Overlong forms and surrogates are not characters; refusing them keeps one spelling per
  // character, so a byte-wise literal comparison agrees with a character-wise one.
  if (valor < minimo || valor > 0x10FFFF || (valor >= 0xD800 && valor <= 0xDFFF)) {
    return byte_suelto(primero);
  }
  return {valor, largo, true};
}

}  // namespace

expected<PatronGlob, Error> PatronGlob::leer(std::string_view texto) {
  PatronGlob patron;
  patron.texto_ = std::string(texto);
  const auto error = [&](std::string_view motivo) {
    return unexpected("invalid glob pattern \"" + std::string(texto) +
                      "\": " + std::string(motivo));
  };
  // Adds one element per byte of the character at posicion and returns its length, so that the
  // caller can step over it. Stray bytes are tolerated in texts but refused in patterns.
  const auto literal = [&](std::size_t posicion) -> expected<std::size_t, Error> {
    const Caracter caracter = leer_caracter(texto, posicion);
    if (!caracter.valido)
      return error("not valid UTF-8");
    for (std::size_t k = 0; k < caracter.largo; ++k) {
      patron.elementos_.push_back(
          {Tipo::byte, false, static_cast<std::uint8_t>(texto[posicion + k]), 0, 0});
    }
    return caracter.largo;
  };

  std::size_t i = 0;
  while (i < texto.size()) {
    const char c = texto[i];
    if (c == '*') {
      // Runs of stars match what one star matches.
      if (patron.elementos_.empty() || patron.elementos_.back().tipo != Tipo::cualquier_secuencia) {
        patron.elementos_.push_back({Tipo::cualquier_secuencia, false, 0, 0, 0});
      }
      ++i;
    } else if (c == '?') {
      patron.elementos_.push_back({Tipo::un_caracter, false, 0, 0, 0});
      ++i;
    } else if (c == '\\') {
      if (i + 1 == texto.size())
        return error("ends with an escape");
      VELMOR_TOMAR(largo, literal(i + 1));
      i += 1 + largo;
    } else if (c == '[') {
      std::size_t j = i + 1;
      const bool negada = j < texto.size() && texto[j] == '!';
      if (negada)
        ++j;
      // Classes refer to their ranges by index, which stays good when rangos_ reallocates:
      // "[ab][0-9]" gives the slices [0, 2) and [2, 3).
      const auto desde = static_cast<std::uint32_t>(patron.rangos_.size());
      bool primero = true;
      while (true) {
        if (j >= texto.size())
          return error("unclosed character class");
        // A "]" closes the class only after its first member, so "[]a]" holds "]" and "a", and
        // "[]" is unclosed. A backslash has no special meaning in here.
        if (texto[j] == ']' && !primero) {
          ++j;
          break;
        }
        const Caracter inicio = leer_caracter(texto, j);
        if (!inicio.valido)
          return error("not valid UTF-8");
        j += inicio.largo;
        char32_t fin = inicio.valor;
        // A hyphen makes a range only with a member on each side: "[a-z]" stores {a, z}, while
        // "[a-]" stores a and the hyphen as two single-character ranges.
        if (j + 1 < texto.size() && texto[j] == '-' && texto[j + 1] != ']') {
          const Caracter ultimo = leer_caracter(texto, j + 1);
          if (!ultimo.valido)
            return error("not valid UTF-8");
          if (ultimo.valor < inicio.valor)
            return error("character range out of order");
          fin = ultimo.valor;
          j += 1 + ultimo.largo;
        }
        patron.rangos_.push_back({inicio.valor, fin});
        primero = false;
      }
      patron.elementos_.push_back(
          {Tipo::clase, negada, 0, desde, static_cast<std::uint32_t>(patron.rangos_.size())});
      i = j;
    } else {
      VELMOR_TOMAR(largo, literal(i));
      i += largo;
    }
  }
  return patron;
}

bool PatronGlob::en_clase(const Elemento& clase, char32_t caracter) const {
  bool dentro = false;
  for (std::uint32_t r = clase.desde; r < clase.hasta && !dentro; ++r) {
    dentro = rangos_[r].primero <= caracter && caracter <= rangos_[r].ultimo;
  }
  return dentro != clase.negada;
}

// Left to right, remembering only the last star: the stretch after it is matched without
// choices, so retrying it one character further on is enough, and the cost stays linear in
// the text for patterns with at most one star.
bool PatronGlob::coincide(std::string_view texto) const {
  constexpr std::size_t ninguna = static_cast<std::size_t>(-1);
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t estrella = ninguna;
  std::size_t tras_la_estrella = 0;
  const std::size_t m = elementos_.size();
  while (t < texto.size()) {
    if (p < m) {
      const Elemento& elemento = elementos_[p];
      switch (elemento.tipo) {
        case Tipo::byte:
          if (static_cast<std::uint8_t>(texto[t]) == elemento.byte) {
            ++p, ++t;
            continue;
          }
          break;
        case Tipo::un_caracter:
          t += leer_caracter(texto, t).largo;
          ++p;
          continue;
        case Tipo::clase: {
          const Caracter caracter = leer_caracter(texto, t);
          if (en_clase(elemento, caracter.valor)) {
            ++p, t += caracter.largo;
            continue;
          }
          break;
        }
        case Tipo::cualquier_secuencia:
          // The star first takes nothing: matching goes on with the element after it, at the same
          // place in the text.
          estrella = p++;
          tras_la_estrella = t;
          continue;
      }
    }
    // Reached on a mismatch, or when the elements run out before the text does. Without a star
    // behind there is nothing to retry.
    if (estrella == ninguna)
      return false;
    // The star takes one more whole character, never part of one. "*ab" on "aab" fails at the
    // second "a", restarts there with the star holding one "a", and matches.
    tras_la_estrella += leer_caracter(texto, tras_la_estrella).largo;
    t = tras_la_estrella;
    p = estrella + 1;
  }
  // With the text used up, only stars can still match, as they accept nothing: "a*" matches "a",
  // but "a?" does not.
  while (p < m && elementos_[p].tipo == Tipo::cualquier_secuencia)
    ++p;
  return p == m;
}

}  // namespace velmor::config
