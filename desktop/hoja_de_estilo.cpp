#include "desktop/hoja_de_estilo.hpp"

#include "shell/objeto.hpp"

namespace velmor::desktop {

void anadir_hoja_de_estilo(GdkDisplay* pantalla, const std::string& css) {
  auto proveedor = shell::Ref<GtkCssProvider>::adoptar(gtk_css_provider_new());
  // GTK 4.12 replaced loading from a buffer and its length with loading from a string.
#if GTK_CHECK_VERSION(4, 12, 0)
  gtk_css_provider_load_from_string(proveedor.get(), css.c_str());
#else
  gtk_css_provider_load_from_data(proveedor.get(), css.c_str(), -1);
#endif
  gtk_style_context_add_provider_for_display(pantalla, GTK_STYLE_PROVIDER(proveedor.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace velmor::desktop
