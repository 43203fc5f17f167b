#include "desktop/vista_web.hpp"

#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmor::desktop {
namespace {

// Every row must name a boolean setting WebKitGTK has: a misspelt name would be ignored with
// nothing but a warning, and the web view would keep a default it must not have.
TEST(AjustesDeLaVistaWeb, CadaFilaEsUnAjusteBooleanoDeWebKit) {
  // The class alone: a WebKitSettings instance would ask the display about GL.
  auto* clase = static_cast<GObjectClass*>(g_type_class_ref(WEBKIT_TYPE_SETTINGS));
  std::vector<std::string_view> propiedades{propiedad_de_ficheros_locales};
  for (const AjusteDeVista& ajuste : ajustes_de_la_vista_web)
    propiedades.push_back(ajuste.propiedad);
  for (const std::string_view nombre : propiedades) {
    const std::string propiedad(nombre);
    SCOPED_TRACE(propiedad);
    GParamSpec* especificacion = g_object_class_find_property(clase, propiedad.c_str());
    ASSERT_NE(especificacion, nullptr);
    EXPECT_EQ(G_PARAM_SPEC_VALUE_TYPE(especificacion), G_TYPE_BOOLEAN);
    EXPECT_NE(especificacion->flags & G_PARAM_WRITABLE, 0U);
  }
  g_type_class_unref(clase);
}

}  // namespace
}  // namespace velmor::desktop
