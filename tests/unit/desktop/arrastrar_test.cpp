#include "desktop/arrastrar.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmor::desktop {
namespace {

TEST(Arrastre, LasCoordenadasSeAjustanAlRangoDe32Bits) {
  constexpr auto minimo = std::numeric_limits<std::int32_t>::min();
  constexpr auto maximo = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(coordenada(0.0), 0);
  EXPECT_EQ(coordenada(412.75), 412);
  EXPECT_EQ(coordenada(-3.5), -3);  // above the web view (over the menu bar)
  EXPECT_EQ(coordenada(2147483647.0), maximo);
  EXPECT_EQ(coordenada(1e12), maximo);
  EXPECT_EQ(coordenada(-1e12), minimo);
  EXPECT_EQ(coordenada(std::numeric_limits<double>::infinity()), maximo);
  EXPECT_EQ(coordenada(-std::numeric_limits<double>::infinity()), minimo);
  EXPECT_EQ(coordenada(std::nan("")), 0);
}

TEST(Arrastre, LasCargasSonJsonConRutasYPosicion) {
  EXPECT_EQ(carga_con_posicion({12, -4}), R"({"position":{"x":12,"y":-4}})");
  EXPECT_EQ(carga_con_rutas({}, {0, 0}), R"({"paths":[],"position":{"x":0,"y":0}})");
  // Paths keep every character: quotes, backslashes and non-ASCII letters are escaped or
  // carried as they are, never dropped.
  EXPECT_EQ(carga_con_rutas({"/tmp/a \"b\"\\c.txt", "/home/ñandú/d.pdf"}, {2147483647, 5}),
            R"({"paths":["/tmp/a \"b\"\\c.txt","/home/ñandú/d.pdf"],)"
            R"("position":{"x":2147483647,"y":5}})");
}

}  // namespace
}  // namespace velmor::desktop
