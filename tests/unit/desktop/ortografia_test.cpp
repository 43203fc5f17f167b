#include "desktop/ortografia.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor::desktop {
namespace {

using Lista = std::vector<std::string>;

TEST(IdiomasDeOrtografia, LosDelUsuarioConDiccionarioYSiNoLosInstalados) {
  const Lista instalados = {"de_AT", "de_DE", "en_GB", "en_US", "es_AR", "es_ES", "es_MX", "pt_BR"};
  struct Caso {
    Lista del_usuario;
    Lista esperados;
  };
  const Caso casos[] = {
      // The locale's own country, and no second dictionary for the bare language.
      {{"es_MX.UTF-8", "es_MX", "es.UTF-8", "es", "C"}, {"es_MX"}},
      // A country without a dictionary: the language's own country stands in.
      {{"es_CL.UTF-8", "es_CL", "es", "C"}, {"es_ES"}},
      {{"en_IE.UTF-8@euro", "en_IE", "en", "C"}, {"en_US"}},
      {{"de_CH", "de"}, {"de_DE"}},
      // No dictionary of the language's own country: the first one by name.
      {{"pt_PT", "pt"}, {"pt_BR"}},
      // LANGUAGE=es:en keeps the order, one per language.
      {{"es_ES.UTF-8", "es_ES", "es", "en", "C"}, {"es_ES", "en_US"}},
      {{"en_GB", "en", "es_AR", "es"}, {"en_GB", "es_AR"}},
      // Nothing of the user's fits: every installed language, one dictionary each.
      {{"C.UTF-8", "C"}, {"de_DE", "en_US", "es_ES", "pt_BR"}},
      {{"fi_FI.UTF-8", "fi_FI", "fi", "C"}, {"de_DE", "en_US", "es_ES", "pt_BR"}},
      {{"POSIX"}, {"de_DE", "en_US", "es_ES", "pt_BR"}},
      {{}, {"de_DE", "en_US", "es_ES", "pt_BR"}},
  };
  for (const Caso& c : casos) {
    std::string nombres;
    for (const std::string& n : c.del_usuario)
      nombres += n + " ";
    EXPECT_EQ(idiomas_de_ortografia(c.del_usuario, instalados), c.esperados) << nombres;
  }
  EXPECT_EQ(idiomas_de_ortografia(Lista{"es_ES", "es"}, Lista{}), Lista{});
  // Dictionaries named with a variant still belong to their language.
  EXPECT_EQ(idiomas_de_ortografia(Lista{"de"}, Lista{"de_DE_frami", "en_US"}),
            Lista{"de_DE_frami"});
}

}  // namespace
}  // namespace velmor::desktop
