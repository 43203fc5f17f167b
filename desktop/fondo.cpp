#include "desktop/fondo.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cmath>
#include <string>

#include "config/ajustes.hpp"
#include "desktop/colores_de_la_pagina.hpp"
#include "desktop/hoja_de_estilo.hpp"
#include "shell/nucleo.hpp"
#include "shell/x11.hpp"

namespace velmor::desktop {
namespace {

constexpr const char* clase_clara = "velmor-fondo-claro";
constexpr const char* clase_oscura = "velmor-fondo-oscuro";

// Once per display, the two backgrounds as classes of the window, above the theme's.
void instalar_estilo(GdkDisplay* pantalla) {
  static GdkDisplay* instalado = nullptr;
  if (pantalla == nullptr || pantalla == instalado)
    return;
  instalado = pantalla;
  const std::string css =
      std::string("window.") + clase_clara + " { background-color: " + fondo_claro_de_la_pagina +
      "; }\nwindow." + clase_oscura + " { background-color: " + fondo_oscuro_de_la_pagina + "; }\n";
  anadir_hoja_de_estilo(pantalla, css);
}

bool muestra_pagina_propia(WebKitWebView* vista) {
  const char* uri = webkit_web_view_get_uri(vista);
  // Before the first commit there is no address yet: what is coming is the launch page.
  if (uri == nullptr || *uri == '\0')
    return true;
  const std::string_view direccion(uri);
  return direccion.substr(0, config::origen_privado.size()) == config::origen_privado &&
         (direccion.size() == config::origen_privado.size() ||
          direccion[config::origen_privado.size()] == '/');
}

void aplicar(shell::RegistroDeVentana& registro) {
  GtkWidget* ventana = GTK_WIDGET(registro.ventana);
  GdkRGBA color;
  if (muestra_pagina_propia(registro.vista)) {
    const bool oscuro = esquema_de_la_ventana(ventana) == Esquema::oscuro;
    gtk_widget_remove_css_class(ventana, oscuro ? clase_clara : clase_oscura);
    gtk_widget_add_css_class(ventana, oscuro ? clase_oscura : clase_clara);
    gdk_rgba_parse(&color, oscuro ? fondo_oscuro_de_la_pagina : fondo_claro_de_la_pagina);
    // On X11 the server fills a newly mapped window with its background before the client has
    // drawn anything; with the page's colour as that background, the window's very first frame
    // is already in the page's colours.
    shell::x11::poner_fondo_del_servidor(ventana, color);
  } else {
    // The web application draws on WebKit's own white, as in any browser.
    gtk_widget_remove_css_class(ventana, clase_clara);
    gtk_widget_remove_css_class(ventana, clase_oscura);
    color = GdkRGBA{1.0F, 1.0F, 1.0F, 1.0F};
  }
  webkit_web_view_set_background_color(registro.vista, &color);
}

void al_cambiar_el_esquema(GtkSettings* /*ajustes*/, GParamSpec* /*propiedad*/, gpointer datos) {
  aplicar(*static_cast<shell::RegistroDeVentana*>(datos));
}

void al_realizar(GtkWidget* /*ventana*/, gpointer datos) {
  aplicar(*static_cast<shell::RegistroDeVentana*>(datos));
}

void al_cambiar_la_carga(WebKitWebView* /*vista*/, WebKitLoadEvent evento, gpointer datos) {
  if (evento == WEBKIT_LOAD_COMMITTED)
    aplicar(*static_cast<shell::RegistroDeVentana*>(datos));
}

}  // namespace

Esquema esquema_por_el_texto(double rojo, double verde, double azul) {
  // Relative luminance as WCAG defines it: light text above the middle grey is a dark theme.
  const auto lineal = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double luminancia = 0.2126 * lineal(rojo) + 0.7152 * lineal(verde) + 0.0722 * lineal(azul);
  return luminancia > 0.5 ? Esquema::oscuro : Esquema::claro;
}

Esquema esquema_de_la_ventana(GtkWidget* widget) {
  GdkRGBA texto{};
#if GTK_CHECK_VERSION(4, 10, 0)
  gtk_widget_get_color(widget, &texto);
#else
  gtk_style_context_get_color(gtk_widget_get_style_context(widget), &texto);
#endif
  return esquema_por_el_texto(texto.red, texto.green, texto.blue);
}

void fondo_de_la_pagina_de_inicio(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  GtkWidget* ventana = GTK_WIDGET(registro.ventana);
  instalar_estilo(gtk_widget_get_display(ventana));
  aplicar(registro);
  GtkSettings* ajustes = gtk_widget_get_settings(ventana);
  registro.conexiones.push_back(shell::conectar(
      ajustes, "notify::gtk-application-prefer-dark-theme", al_cambiar_el_esquema, &registro));
  registro.conexiones.push_back(
      shell::conectar(ajustes, "notify::gtk-theme-name", al_cambiar_el_esquema, &registro));
  registro.conexiones.push_back(
      shell::conectar(registro.vista, "load-changed", al_cambiar_la_carga, &registro));
  // Realized before it is mapped: the X window exists and nothing has been drawn yet.
  registro.conexiones.push_back(shell::conectar(ventana, "realize", al_realizar, &registro));
}

}  // namespace velmor::desktop
