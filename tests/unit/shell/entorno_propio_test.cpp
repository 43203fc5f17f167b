#include "shell/entorno_propio.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmor::shell {
namespace {

const char* en(char** entorno, const char* nombre) {
  return g_environ_getenv(entorno, nombre);
}

// What the program sets for itself stays with it; what the user had set is left alone, here
// and in what the program launches.
TEST(EntornoPropio, LoQueElProgramaPoneNoPasaAQuienLanza) {
  g_unsetenv("VELMOR_PRUEBA_PROPIA");
  g_setenv("VELMOR_PRUEBA_DEL_USUARIO", "del-usuario", TRUE);

  poner_variable_propia("VELMOR_PRUEBA_PROPIA", "propia");
  poner_variable_propia("VELMOR_PRUEBA_DEL_USUARIO", "propia");

  EXPECT_STREQ(g_getenv("VELMOR_PRUEBA_PROPIA"), "propia");
  EXPECT_STREQ(g_getenv("VELMOR_PRUEBA_DEL_USUARIO"), "del-usuario");
  GAppLaunchContext* contexto = contexto_de_lanzamiento();
  char** entorno = g_app_launch_context_get_environment(contexto);
  EXPECT_EQ(en(entorno, "VELMOR_PRUEBA_PROPIA"), nullptr);
  EXPECT_STREQ(en(entorno, "VELMOR_PRUEBA_DEL_USUARIO"), "del-usuario");
  g_strfreev(entorno);
  g_object_unref(contexto);
}

}  // namespace
}  // namespace velmor::shell
