#include "desktop/accesible.hpp"

#include <gtest/gtest.h>

#include "desktop/sin_trampas.hpp"

namespace velmor::desktop {
namespace {

TEST(Accesible, ElAtajoSeDiceComoAriaKeyshortcuts) {
  struct Caso {
    const char* acelerador;
    const char* atajo;
  };
  constexpr Caso casos[] = {
      {"<Control>q", "Control+Q"},
      {"<Shift><Control>z", "Control+Shift+Z"},  // ARIA's order, whatever GTK's
      {"<Alt><Control>h", "Control+Alt+H"},
      {"<Super><Control>f", "Control+Meta+F"},
      {"F11", "F11"},
      {"", ""},
      {"<Control>", ""},       // no key
      {"<Control>nokey", ""},  // no such key
  };
  for (const Caso& c : casos)
    EXPECT_EQ(atajo_para_lectores(c.acelerador), c.atajo) << c.acelerador;
}

TEST(SinTrampas, IzquierdaYDerechaRecorrenLaBarraSalvoDentroDeUnSubmenu) {
  EXPECT_EQ(paso_en_la_barra(true, false, false), Paso::siguiente);
  EXPECT_EQ(paso_en_la_barra(false, false, false), Paso::anterior);
  // Right on Services opens its submenu; Left in it closes it: the menu's own keys.
  EXPECT_EQ(paso_en_la_barra(true, true, false), Paso::ninguno);
  EXPECT_EQ(paso_en_la_barra(false, true, false), Paso::anterior);
  EXPECT_EQ(paso_en_la_barra(false, false, true), Paso::ninguno);
  EXPECT_EQ(paso_en_la_barra(true, false, true), Paso::ninguno);

  // Round from the last menu to the first and back.
  EXPECT_EQ(vecino_en_la_barra(2, 6, Paso::siguiente), 3);
  EXPECT_EQ(vecino_en_la_barra(5, 6, Paso::siguiente), 0);
  EXPECT_EQ(vecino_en_la_barra(0, 6, Paso::anterior), 5);
  EXPECT_EQ(vecino_en_la_barra(0, 1, Paso::siguiente), 0);
  EXPECT_EQ(vecino_en_la_barra(0, 6, Paso::ninguno), -1);
  EXPECT_EQ(vecino_en_la_barra(-1, 6, Paso::siguiente), -1);
  EXPECT_EQ(vecino_en_la_barra(0, 0, Paso::siguiente), -1);
}

}  // namespace
}  // namespace velmor::desktop
