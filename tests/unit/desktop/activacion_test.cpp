#include "desktop/activacion.hpp"

#include <gtest/gtest.h>

namespace velmor::desktop {
namespace {

constexpr std::int64_t ms = 1000;

TEST(PrimerClic, SoloSeTragaLaPulsacionQueLlegaConLaActivacionYSuSuelta) {
  PrimerClic p;
  p.al_activarse(0);
  EXPECT_TRUE(p.al_pulsar(3, true, 1 * ms));
  EXPECT_FALSE(p.al_soltar(1));  // another button's release is not the swallowed one's
  EXPECT_TRUE(p.al_soltar(3));
  EXPECT_FALSE(p.al_soltar(3));                // one release per press
  EXPECT_FALSE(p.al_pulsar(1, true, 2 * ms));  // the next click is the user's
  EXPECT_FALSE(p.al_soltar(1));

  // Activated some other way, or not at all: every press is the user's.
  struct Caso {
    const char* que;
    void (*antes)(PrimerClic&);
    bool activa;
    std::int64_t pulsada_en;
  };
  const Caso casos[] = {
      {"the pointer moved after the activation",
       [](PrimerClic& p) { p.al_activarse(0), p.al_moverse(); }, true, 1 * ms},
      {"a key was pressed after the activation",
       [](PrimerClic& p) { p.al_activarse(0), p.al_teclear(); }, true, 1 * ms},
      {"the activation was long ago", [](PrimerClic& p) { p.al_activarse(0); }, true,
       PrimerClic::margen_us + 1},
      {"it lost the focus again", [](PrimerClic& p) { p.al_activarse(0), p.al_desactivarse(); },
       false, 1 * ms},
      // No manager activates the window on a click: the page must still get the clicks.
      {"the window is not active", [](PrimerClic&) {}, false, 1 * ms},
  };
  for (const Caso& c : casos) {
    PrimerClic p;
    c.antes(p);
    EXPECT_FALSE(p.al_pulsar(1, c.activa, c.pulsada_en)) << c.que;
    EXPECT_FALSE(p.al_soltar(1)) << c.que;
    EXPECT_FALSE(p.al_pulsar(1, c.activa, c.pulsada_en + 1)) << c.que;
  }
}

}  // namespace
}  // namespace velmor::desktop
