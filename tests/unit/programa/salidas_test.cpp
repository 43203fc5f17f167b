// How many addresses go out to the desktop, and when, over a clock of the test's own.
#include "programa/salidas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

using namespace std::chrono_literals;
using shell::Iniciativa;
using Reloj = Salidas::Reloj;

// The moment the test's clock starts from: any point will do.
const Reloj::time_point inicio = Reloj::time_point{} + 1000h;

std::string direccion(int n) {
  return "https://other.example/" + std::to_string(n);
}

// Offers `cuantas` different addresses, `cada` apart from `desde`, and returns how many went out.
int ofrecer(Salidas& salidas, Iniciativa iniciativa, int cuantas, Reloj::duration cada,
            Reloj::time_point desde, int primera = 0) {
  int salieron = 0;
  for (int i = 0; i < cuantas; ++i)
    salieron += salidas.dejar_salir(direccion(primera + i), iniciativa, desde + i * cada) ? 1 : 0;
  return salieron;
}

TEST(Salidas, LoQueEmpiezaLaPaginaSaleUnasPocasYLuegoUnaPorSegundo) {
  for (const Iniciativa iniciativa :
       {Iniciativa::de_la_pagina, Iniciativa::en_respuesta_al_usuario}) {
    Salidas salidas;
    // A flood of ten thousand within one second: the first few.
    EXPECT_EQ(ofrecer(salidas, iniciativa, 10000, 100us, inicio), salidas_seguidas);
    // Then one a second while it goes on, for a minute...
    EXPECT_EQ(ofrecer(salidas, iniciativa, 60000, 1ms, inicio + 1s, 10000), 60);
    // ...and a page that stops for a while has its few again.
    EXPECT_EQ(ofrecer(salidas, iniciativa, 10, 1ms, inicio + 2min, 70000), salidas_seguidas);
    // Spaced a second apart, none is ever dropped.
    EXPECT_EQ(ofrecer(salidas, iniciativa, 100, intervalo_entre_salidas, inicio + 5min, 80000),
              100);
  }
}

TEST(Salidas, CadaClicDelUsuarioSaleEnSeguidaEnMedioDeUnaInundacion) {
  Salidas salidas;
  EXPECT_EQ(ofrecer(salidas, Iniciativa::de_la_pagina, 1000, 1ms, inicio), salidas_seguidas);
  EXPECT_EQ(ofrecer(salidas, Iniciativa::en_respuesta_al_usuario, 1000, 1ms, inicio, 1000),
            salidas_seguidas);
  // The user's clicks, each on the same link too: every one goes out.
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(salidas.dejar_salir(direccion(5000), Iniciativa::del_usuario, inicio + i * 50ms));
  }
  // A button the user presses has its own allowance, which the page's own flood leaves whole.
  Salidas otras;
  EXPECT_EQ(ofrecer(otras, Iniciativa::de_la_pagina, 1000, 1ms, inicio), salidas_seguidas);
  EXPECT_TRUE(otras.dejar_salir(direccion(9000), Iniciativa::en_respuesta_al_usuario, inicio + 1s));
}

TEST(Salidas, LaMismaDireccionEnUnMomentoSaleUnaVez) {
  Salidas salidas;
  const std::string misma = direccion(1);
  EXPECT_TRUE(salidas.dejar_salir(misma, Iniciativa::de_la_pagina, inicio));
  // A loop on one address, every 100 ms for a minute: nothing more while it lasts...
  int otra_vez = 0;
  for (auto t = 100ms; t < 1min; t += 100ms)
    otra_vez += salidas.dejar_salir(misma, Iniciativa::de_la_pagina, inicio + t) ? 1 : 0;
  EXPECT_EQ(otra_vez, 0);
  // ...while other addresses still go out, and it goes out again once it has rested a moment.
  EXPECT_TRUE(salidas.dejar_salir(direccion(2), Iniciativa::de_la_pagina, inicio + 1min));
  const auto ultima = inicio + 1min - 100ms;
  EXPECT_FALSE(
      salidas.dejar_salir(misma, Iniciativa::de_la_pagina, ultima + momento_de_la_misma - 1ms));
  EXPECT_TRUE(
      salidas.dejar_salir(misma, Iniciativa::de_la_pagina, ultima + 2 * momento_de_la_misma));

  // What the user clicked, repeated at once by a script (a click listener that opens the same
  // address), goes out once; the user's next click on it goes out again.
  const std::string enlace = direccion(3);
  EXPECT_TRUE(salidas.dejar_salir(enlace, Iniciativa::del_usuario, inicio + 10min));
  EXPECT_FALSE(
      salidas.dejar_salir(enlace, Iniciativa::en_respuesta_al_usuario, inicio + 10min + 1ms));
  EXPECT_TRUE(salidas.dejar_salir(enlace, Iniciativa::del_usuario, inicio + 10min + 300ms));
  // A dropped address takes nothing from the allowance: three others still go out at once.
  EXPECT_EQ(ofrecer(salidas, Iniciativa::de_la_pagina, 3, 0s, inicio + 20min, 100), 3);
}

}  // namespace
}  // namespace velmor
