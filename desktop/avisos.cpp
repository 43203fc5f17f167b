#include "desktop/avisos.hpp"

#include <gtk/gtk.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/colores_de_la_pagina.hpp"
#include "desktop/fondo.hpp"
#include "desktop/hoja_de_estilo.hpp"
#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

// The launch page's palette, light and dark, as the page itself writes it.
std::string estilo() {
  struct Paleta {
    const char *fondo, *texto, *texto2, *acento, *sobre_acento;
  };
  const Paleta clara{fondo_claro_de_la_pagina, texto_claro_de_la_pagina, texto2_claro_de_la_pagina,
                     acento_claro_de_la_pagina, sobre_acento_claro_de_la_pagina};
  const Paleta oscura{fondo_oscuro_de_la_pagina, texto_oscuro_de_la_pagina,
                      texto2_oscuro_de_la_pagina, acento_oscuro_de_la_pagina,
                      sobre_acento_oscuro_de_la_pagina};
  std::string css =
      ".velmor-titulo { font-weight: 700; font-size: 26px; }\n"
      ".velmor-boton, .velmor-boton:hover, .velmor-boton:active { border: none; box-shadow: none;"
      " border-radius: 999px; min-height: 52px; padding: 0 26px; font-weight: 800;"
      " font-size: 16px; }\n"
      ".velmor-aviso { padding: 10px 16px; }\n"
      ".velmor-aviso .velmor-boton { min-height: 32px; padding: 0 16px; font-size: 14px; }\n";
  const auto anadir = [&css](std::initializer_list<std::string_view> partes) {
    for (const std::string_view parte : partes)
      css.append(parte);
  };
  for (const auto& [prefijo, p] : {std::pair<std::string_view, const Paleta&>{"", clara},
                                   std::pair<std::string_view, const Paleta&>{".oscuro", oscura}}) {
    const std::string_view b = prefijo.empty() ? "" : " ";
    anadir({".velmor-detenido", prefijo, " { background-color: ", p.fondo, "; color: ", p.texto,
            "; }\n"});
    anadir({prefijo, b, ".velmor-explicacion { color: ", p.texto2, "; }\n"});
    anadir({prefijo, b, ".velmor-boton, ", prefijo, b, ".velmor-boton:hover, ", prefijo, b,
            ".velmor-boton:active { background: ", p.acento, "; color: ", p.sobre_acento,
            "; outline-color: ", p.texto, "; }\n"});
    // The notice over the page stands out from it: the page's text colour as its ground.
    anadir({".velmor-aviso", prefijo, " { background-color: ", p.texto, "; color: ", p.fondo,
            "; }\n"});
  }
  return css;
}

void instalar_estilo() {
  static bool instalado = false;
  GdkDisplay* pantalla = gdk_display_get_default();
  if (instalado || pantalla == nullptr)
    return;
  instalado = true;
  anadir_hoja_de_estilo(pantalla, estilo());
}

// The notices take the scheme the web view gives the launch page.
bool se_prefiere_oscuro() {
  GtkSettings* ajustes = gtk_settings_get_default();
  if (ajustes == nullptr)
    return false;
  gboolean oscuro = FALSE;
  g_autofree char* tema = nullptr;
  g_object_get(ajustes, "gtk-application-prefer-dark-theme", &oscuro, "gtk-theme-name", &tema,
               nullptr);
  return esquema_de_gtk(oscuro != FALSE, tema == nullptr ? "" : tema) == Esquema::oscuro;
}

void con_clase(GtkWidget* widget, const char* clase) {
  gtk_widget_add_css_class(widget, clase);
}

void al_entender(GtkButton* /*boton*/, gpointer datos) {
  auto* revelador = GTK_REVEALER(datos);
  gtk_revealer_set_reveal_child(revelador, FALSE);
  gtk_widget_set_visible(GTK_WIDGET(revelador), FALSE);
}

struct Detenido {
  std::function<void()> empezar;
  GtkStack* escena = nullptr;
  WebKitWebView* vista = nullptr;
};

void al_empezar(GtkButton* /*boton*/, gpointer datos) {
  auto* detenido = static_cast<Detenido*>(datos);
  gtk_stack_set_visible_child_name(detenido->escena, "vista");
  gtk_widget_grab_focus(GTK_WIDGET(detenido->vista));
  if (detenido->empezar)
    detenido->empezar();
}

}  // namespace

void mostrar_avisos(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro) {
  const std::vector<std::string> avisos = nucleo.tomar_avisos();
  if (avisos.empty() || registro.capas == nullptr)
    return;
  instalar_estilo();
  GtkWidget* caja = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  con_clase(caja, "velmor-aviso");
  if (se_prefiere_oscuro())
    con_clase(caja, "oscuro");
  GtkWidget* textos = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_widget_set_hexpand(textos, TRUE);
  gtk_widget_set_valign(textos, GTK_ALIGN_CENTER);
  for (const std::string& aviso : avisos) {
    GtkWidget* etiqueta = gtk_label_new(aviso.c_str());
    gtk_label_set_wrap(GTK_LABEL(etiqueta), TRUE);
    gtk_label_set_xalign(GTK_LABEL(etiqueta), 0);
    gtk_box_append(GTK_BOX(textos), etiqueta);
  }
  gtk_box_append(GTK_BOX(caja), textos);
  GtkWidget* boton = gtk_button_new_with_label(texto_entendido);
  con_clase(boton, "velmor-boton");
  gtk_widget_set_valign(boton, GTK_ALIGN_CENTER);
  gtk_box_append(GTK_BOX(caja), boton);

  // Over the page, not above it: the web view keeps its size, and the notice goes as soon as
  // the user has read it.
  GtkWidget* revelador = gtk_revealer_new();
  gtk_revealer_set_transition_type(GTK_REVEALER(revelador),
                                   GTK_REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  gtk_revealer_set_child(GTK_REVEALER(revelador), caja);
  gtk_revealer_set_reveal_child(GTK_REVEALER(revelador), TRUE);
  gtk_widget_set_valign(revelador, GTK_ALIGN_START);
  gtk_widget_set_halign(revelador, GTK_ALIGN_FILL);
  g_signal_connect(boton, "clicked", G_CALLBACK(al_entender), revelador);
  gtk_overlay_add_overlay(registro.capas, revelador);
}

void mostrar_detenido(shell::RegistroDeVentana& registro, std::function<void()> empezar) {
  if (registro.escena == nullptr)
    return;
  if (gtk_stack_get_child_by_name(registro.escena, "detenido") == nullptr) {
    instalar_estilo();
    GtkWidget* fondo = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    con_clase(fondo, "velmor-detenido");
    if (se_prefiere_oscuro())
      con_clase(fondo, "oscuro");
    GtkWidget* centro = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_widget_set_halign(centro, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(centro, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(centro, TRUE);

    GtkWidget* icono =
        gtk_image_new_from_icon_name(gtk_window_get_icon_name(registro.ventana) != nullptr
                                         ? gtk_window_get_icon_name(registro.ventana)
                                         : "application-x-executable");
    gtk_image_set_pixel_size(GTK_IMAGE(icono), 72);
    gtk_box_append(GTK_BOX(centro), icono);
    GtkWidget* titulo = gtk_label_new(texto_detenido);
    con_clase(titulo, "velmor-titulo");
    gtk_widget_set_margin_top(titulo, 18);
    gtk_box_append(GTK_BOX(centro), titulo);
    GtkWidget* explicacion = gtk_label_new(texto_detenido_explicacion);
    con_clase(explicacion, "velmor-explicacion");
    gtk_label_set_wrap(GTK_LABEL(explicacion), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(explicacion), 40);
    gtk_label_set_justify(GTK_LABEL(explicacion), GTK_JUSTIFY_CENTER);
    gtk_box_append(GTK_BOX(centro), explicacion);
    GtkWidget* boton = gtk_button_new_with_label(texto_empezar_de_nuevo);
    con_clase(boton, "velmor-boton");
    gtk_widget_set_halign(boton, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_top(boton, 22);
    gtk_box_append(GTK_BOX(centro), boton);
    gtk_box_append(GTK_BOX(fondo), centro);

    auto* detenido = new Detenido{nullptr, registro.escena, registro.vista};
    g_object_set_data_full(G_OBJECT(fondo), "velmor-detenido", detenido,
                           [](gpointer datos) { delete static_cast<Detenido*>(datos); });
    g_signal_connect(boton, "clicked", G_CALLBACK(al_empezar), detenido);
    gtk_stack_add_named(registro.escena, fondo, "detenido");
  }
  GtkWidget* fondo = gtk_stack_get_child_by_name(registro.escena, "detenido");
  static_cast<Detenido*>(g_object_get_data(G_OBJECT(fondo), "velmor-detenido"))->empezar =
      std::move(empezar);
  gtk_stack_set_visible_child_name(registro.escena, "detenido");
  gtk_widget_child_focus(fondo, GTK_DIR_TAB_FORWARD);
}

}  // namespace velmor::desktop
