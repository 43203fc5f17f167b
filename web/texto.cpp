#include "web/texto.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmor::web {
namespace {

int valor_hexadecimal(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

constexpr std::string_view reemplazo = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `i`, or 0 when it is ill-formed; in that case
// `subparte` is how many bytes make up the maximal subpart that one U+FFFD replaces.
std::size_t secuencia_valida(std::string_view t, std::size_t i, std::size_t& subparte) {
  const auto b0 = static_cast<std::uint8_t>(t[i]);
  subparte = 1;
  if (b0 < 0x80)
    return 1;
  std::size_t longitud = 0;
  std::uint8_t minimo = 0x80;
  std::uint8_t maximo = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    longitud = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    longitud = 3;
    if (b0 == 0xE0)
      minimo = 0xA0;  // no overlong forms
    if (b0 == 0xED)
      maximo = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    longitud = 4;
    if (b0 == 0xF0)
      minimo = 0x90;  // no overlong forms
    if (b0 == 0xF4)
      maximo = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < longitud; ++k) {
    if (i + k >= t.size())
      return 0;
    const auto b = static_cast<std::uint8_t>(t[i + k]);
    const std::uint8_t bajo = k == 1 ? minimo : 0x80;
    const std::uint8_t alto = k == 1 ? maximo : 0xBF;
    if (b < bajo || b > alto)
      return 0;
    subparte = k + 1;
  }
  return longitud;
}

// Skips a run of ASCII eight bytes at a time; pages are mostly ASCII.
std::size_t saltar_ascii(std::string_view t, std::size_t i) {
  constexpr std::uint64_t bits_altos = 0x8080808080808080ULL;
  while (t.size() - i >= sizeof(std::uint64_t)) {
    std::uint64_t ocho;
    std::memcpy(&ocho, t.data() + i, sizeof ocho);
    if ((ocho & bits_altos) != 0)
      break;
    i += sizeof ocho;
  }
  return i;
}

}  // namespace

std::string decodificar_porcentajes(std::string_view texto) {
  std::string salida;
  salida.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '%' && i + 2 < texto.size()) {
      const int alto = valor_hexadecimal(texto[i + 1]);
      const int bajo = valor_hexadecimal(texto[i + 2]);
      if (alto >= 0 && bajo >= 0) {
        salida += static_cast<char>(alto * 16 + bajo);
        i += 2;
        continue;
      }
    }
    salida += texto[i];
  }
  return salida;
}

std::string utf8_con_reemplazo(std::string texto) {
  std::size_t i = 0;
  std::size_t subparte = 0;
  while (i < texto.size()) {
    i = saltar_ascii(texto, i);
    if (i == texto.size())
      break;
    const std::size_t n = secuencia_valida(texto, i, subparte);
    if (n == 0)
      break;
    i += n;
  }
  if (i == texto.size())
    return texto;

  std::string salida;
  salida.reserve(texto.size() + 16);
  salida.append(texto, 0, i);
  while (i < texto.size()) {
    const std::size_t n = secuencia_valida(texto, i, subparte);
    if (n == 0) {
      salida += reemplazo;
      i += subparte;
    } else {
      salida.append(texto, i, n);
      i += n;
    }
  }
  return salida;
}

}  // namespace velmor::web
