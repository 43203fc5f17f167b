/*
 * Fixes the glob rules of PatronGlob with a table of pattern and text pairs and a list of patterns
 * that must be refused. A pattern passes first through leer, which yields a pattern or an error,
 * and coincide then has to cover the whole text, counting characters rather than bytes.
 */
#include "config/patron_glob.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmor::config {
namespace {

TEST(PatronGlob, Coincidencias) {
  struct Caso {
    std::string_view patron;
    std::string_view texto;
    bool coincide;
  };
  // Ranges in a class compare code points: ç is U+00E7, between á (U+00E1) and é (U+00E9), so
  // "[á-é]" takes it.
  const std::vector<Caso> casos = {
      {"main", "main", true},
      {"main", "mai", false},
      {"main", "mainx", false},
      {"main", "Main", false},
      {"main", "", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "cualquier cosa", true},
      {"m*n", "mn", true},
      {"m*n", "main", true},
      {"m*n", "mains", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*ab", "aab", true},
      {"ma?n", "main", true},
      {"ma?n", "man", false},
      {"?", "ñ", true},  // one character, two bytes
      {"??", "ñ", false},
      {"ñ*", "ñandú", true},
      {"*[!ñ]", "ñ", false},  // a star gives up whole characters, never half of one
      {"[mn]ain", "nain", true},
      {"[mn]ain", "rain", false},
      {"[!m]ain", "rain", true},
      {"[!m]ain", "main", false},
      {"v[0-9]", "v7", true},
      {"v[0-9]", "vx", false},
      {"[a-]", "-", true},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[á-é]", "ç", true},
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"*\\?", "¿qué?", true},
      {"https://*", "https://velmor.app/", true},
      {"https://*", "http://velmor.app/", false},
      {"*", "\xff", true},
      {"?", "\xff", true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.patron) + " ~ " + std::string(caso.texto));
    auto patron = PatronGlob::leer(caso.patron);
    // Stops the test on a refused pattern, since the two checks below dereference the result.
    ASSERT_TRUE(patron.has_value()) << patron.error().mensaje;
    EXPECT_EQ(patron->texto(), caso.patron);
    EXPECT_EQ(patron->coincide(caso.texto), caso.coincide);
  }
}

TEST(PatronGlob, PatronesMalFormados) {
  // "[]" counts as unclosed because a ] right after the opening is a member of the class, as "[]]"
  // shows above. A byte that is not UTF-8 is refused in a pattern, though * and ? accept one in
  // the text.
  for (const std::string_view texto :
       {"[ab", "[", "[!", "[]", "[z-a]", "abc\\", "m\xff", "[\xc3]"}) {
    SCOPED_TRACE(texto);
    EXPECT_FALSE(PatronGlob::leer(texto).has_value());
  }
}

}  // namespace
}  // namespace velmor::config
