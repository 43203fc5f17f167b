#include "desktop/activacion.hpp"

#include <gtest/gtest.h>

namespace velmor::desktop {
namespace {

constexpr std::int64_t ms = 1000;

TEST(PrimerClic, SoloSeTragaLaPulsacionQueActivaLaVentanaYSuSuelta) {
  // Clicking an inactive window: the press arrives before the activation or right after it.
  {
    PrimerClic p;
    EXPECT_TRUE(p.al_pulsar(1, false, 0));
    EXPECT_TRUE(p.al_soltar(1));
    EXPECT_FALSE(p.al_soltar(1));  // one release per press
    p.al_activarse(10 * ms);
    EXPECT_FALSE(p.al_pulsar(1, true, 20 * ms));  // the next click is the user's
    EXPECT_FALSE(p.al_soltar(1));
  }
  {
    PrimerClic p;
    p.al_activarse(0);
    EXPECT_TRUE(p.al_pulsar(3, true, 40 * ms));
    EXPECT_FALSE(p.al_soltar(1));  // another button's release is not the swallowed one's
    EXPECT_TRUE(p.al_soltar(3));
    EXPECT_FALSE(p.al_pulsar(1, true, 60 * ms));
  }
  // Activated some other way: anything heard in between, or a press long after, is the user's.
  struct Caso {
    const char* que;
    void (*entre)(PrimerClic&);
    std::int64_t pulsada_en;
  };
  const Caso casos[] = {
      {"the pointer moved", [](PrimerClic& p) { p.al_moverse(); }, 10 * ms},
      {"a key was pressed", [](PrimerClic& p) { p.al_teclear(); }, 10 * ms},
      {"nothing, but much later", [](PrimerClic&) {}, PrimerClic::margen_us + 1},
  };
  for (const Caso& c : casos) {
    PrimerClic p;
    p.al_activarse(0);
    c.entre(p);
    EXPECT_FALSE(p.al_pulsar(1, true, c.pulsada_en)) << c.que;
    EXPECT_FALSE(p.al_soltar(1)) << c.que;
  }
}

}  // namespace
}  // namespace velmor::desktop
