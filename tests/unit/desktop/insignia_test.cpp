#include "desktop/insignia.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmor::desktop {
namespace {

TEST(Insignia, SoloLoQueEnviaElGuionEsUnaCuenta) {
  const std::pair<std::string, std::optional<std::int64_t>> casos[] = {
      {"3", 3},
      {"1", 1},
      {"9007199254740991", 9007199254740991},  // 2^53 - 1, the largest a page can set
      {"borrar", 0},
      {"marca", 0},         // the launcher has no mark without a number
      {"0", std::nullopt},  // the script sends "borrar" for 0
      {"9007199254740992", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"-1", std::nullopt},
      {"03", std::nullopt},
      {"3.5", std::nullopt},
      {" 3", std::nullopt},
      {"3\n", std::nullopt},
      {"", std::nullopt},
      {std::string("3\0", 2), std::nullopt},
      {"BORRAR", std::nullopt},
  };
  for (const auto& [texto, esperada] : casos)
    EXPECT_EQ(leer_insignia(texto), esperada) << "«" << texto << "»";
}

}  // namespace
}  // namespace velmor::desktop
