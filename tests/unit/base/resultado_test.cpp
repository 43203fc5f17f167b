#include "base/resultado.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmor {
namespace {

// A chain of steps as the program writes them: each takes a value or stops with its error.
struct Pasos {
  std::vector<std::string> hechos;

  expected<std::unique_ptr<int>, Error> crear(bool bien) {
    hechos.push_back("crear");
    if (!bien)
      return unexpected("nothing was made");
    return std::make_unique<int>(7);
  }
  expected<void, Error> comprobar(bool bien) {
    hechos.push_back("comprobar");
    if (!bien)
      return unexpected(Error{"the check failed"});
    return {};
  }
  // The value type changes along the way; the error passes through as it was.
  expected<std::string, Error> cadena(bool crea, bool comprueba) {
    VELMOR_TOMAR(numero, crear(crea));
    VELMOR_COMPROBAR(comprobar(comprueba));
    return std::to_string(*numero);
  }
};

TEST(Resultado, TheUnwrapStopsAtTheFirstFailureWithItsMessage) {
  struct Caso {
    bool crea;
    bool comprueba;
    const char* error;  // nullptr: succeeds
    std::vector<std::string> hechos;
  };
  const Caso casos[] = {
      {true, true, nullptr, {"crear", "comprobar"}},
      {false, true, "nothing was made", {"crear"}},
      {true, false, "the check failed", {"crear", "comprobar"}},
  };
  for (const Caso& caso : casos) {
    Pasos pasos;
    const auto resultado = pasos.cadena(caso.crea, caso.comprueba);
    EXPECT_EQ(pasos.hechos, caso.hechos);
    if (caso.error == nullptr) {
      ASSERT_TRUE(resultado.has_value()) << resultado.error().mensaje;
      EXPECT_EQ(*resultado, "7");
    } else {
      ASSERT_FALSE(resultado.has_value());
      EXPECT_EQ(resultado.error().mensaje, caso.error);
    }
  }
}

}  // namespace
}  // namespace velmor
