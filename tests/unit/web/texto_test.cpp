/*
 * Checks two steps applied to request and page text: percent-decoding, which works on bytes and
 * may yield ill-formed UTF-8, and the replacement that makes such bytes well-formed again.
 */
#include "web/texto.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmor::web {
namespace {

// A percent sign counts only with two hex digits behind it; otherwise it stays and reading resumes
// at the next byte, so %%41 gives %A. A plus sign is not a space here.
TEST(Texto, DecodificaPorcentajesComoElEstandarDeUrl) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"iso%2Dsin", "iso-sin"},
      {"%41%62", "Ab"},
      {"a%2fb", "a/b"},
      {"%", "%"},
      {"%4", "%4"},
      {"%zz%4g", "%zz%4g"},
      {"%%41", "%A"},
      {"%00", std::string(1, '\0')},
      {"%C3%B1", "\xC3\xB1"},
      {"%ff", "\xFF"},
      {"+", "+"},
  };
  for (const auto& [entrada, salida] : casos) {
    EXPECT_EQ(decodificar_porcentajes(entrada), salida) << entrada;
  }
}

// One U+FFFD per maximal subpart of an ill-formed sequence.
TEST(Texto, ReemplazaElUtf8InvalidoPorU_FFFD) {
  // F0 9F 98 is a valid start cut short and becomes one mark. In ED A0 80 the second byte cannot
  // follow ED, so each byte gets its own.
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"", ""},
      {"a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xFF", r},
      {"0123456789abcdef\xFFghijklmnopq\xC3\xB1", "0123456789abcdef" + r + "ghijklmnopq\xC3\xB1"},
      {"a\x80z", "a" + r + "z"},
      {"\xE2\x82", r},                      // truncated at the end
      {"\xE2\x82z", r + "z"},               // truncated before ASCII
      {"\xF0\x9F\x98", r},                  // truncated four-byte sequence
      {"\xC0\xAF", r + r},                  // overlong lead byte
      {"\xE0\x80\xAF", r + r + r},          // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xF5\x80", r + r},
      {"\xC3\xC3\xB1", r + "\xC3\xB1"},
  };
  for (const auto& [entrada, salida] : casos) {
    EXPECT_EQ(utf8_con_reemplazo(entrada), salida) << testing::PrintToString(entrada);
  }
}

}  // namespace
}  // namespace velmor::web
