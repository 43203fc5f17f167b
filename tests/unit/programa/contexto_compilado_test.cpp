#include "programa/contexto_compilado.hpp"

#include <gtest/gtest.h>

#include <string>

#include "config/ajustes.hpp"

namespace velmor {
namespace {

TEST(Contexto, CarriesTheCompiledInIdentityIconAndPages) {
  auto contexto = producir_contexto();
  ASSERT_TRUE(contexto.has_value()) << contexto.error().mensaje;
  const shell::ContextoDeAplicacion& c = **contexto;
  EXPECT_EQ(c.identidad.nombre, "Velmor");
  EXPECT_EQ(c.identidad.version.texto, "1.0.0");
  EXPECT_EQ(c.identidad.version.mayor, 1U);
  EXPECT_EQ(c.identidad.version.menor, 0U);
  EXPECT_EQ(c.identidad.version.parche, 0U);
  EXPECT_EQ(c.ajustes.identificador, "app.velmor.escritorio");
  EXPECT_EQ(c.icono_de_ventana.ancho, 32U);
  EXPECT_EQ(c.icono_de_ventana.alto, 32U);
  EXPECT_NE(c.icono_de_ventana.pixeles, nullptr);
  EXPECT_FALSE(c.icono_de_aplicacion.has_value());

  // The context's resource server is the real one over the real table.
  ASSERT_TRUE(c.servir_recurso);
  const shell::RespuestaDeRecurso pagina = c.servir_recurso("velmor://localhost/");
  EXPECT_EQ(pagina.estado, 200);
  EXPECT_NE(pagina.cuerpo.find("Abriendo Velmor"), std::string::npos);
  EXPECT_NE(pagina.cuerpo.find("https://velmor.app/"), std::string::npos);
  // The settings reach the server: the page's policy gains its per-response nonce.
  std::string politica;
  for (const auto& [nombre, valor] : pagina.cabeceras) {
    if (nombre == "Content-Security-Policy")
      politica = valor;
  }
  EXPECT_NE(politica.find("'nonce-"), std::string::npos) << politica;
}

}  // namespace
}  // namespace velmor
