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
      ".velmor-icono { border-radius: 16px; }\n"
      ".velmor-boton, .velmor-boton:hover, .velmor-boton:active { border: none; box-shadow: none;"
      " border-radius: 999px; min-height: 52px; padding: 0 26px; font-weight: 800;"
      " font-size: 16px; }\n"
      ".velmor-aviso { padding: 12px 18px; }\n"
      ".velmor-aviso .velmor-boton { min-height: 34px; padding: 0 18px; font-size: 14px; }\n"
      // The focus shows as the launch page's does: a ring in the text colour, clear of the
      // button, so that it stands against the ground whatever the button's own colour.
      ".velmor-boton:focus-visible { outline-style: solid; outline-width: 2px;"
      " outline-offset: 3px; }\n";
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
    // The notice over the page stands out from it: the page's text colour as its ground, and
    // its button's ring in the page's colour.
    anadir({".velmor-aviso", prefijo, " { background-color: ", p.texto, "; color: ", p.fondo,
            "; }\n"});
    anadir({".velmor-aviso", prefijo, " .velmor-boton:focus-visible { outline-color: ", p.fondo,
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

// The notices take the scheme of the theme the window is drawn with, as the window does.
bool se_prefiere_oscuro(shell::RegistroDeVentana& registro) {
  return esquema_de_la_ventana(GTK_WIDGET(registro.ventana)) == Esquema::oscuro;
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
  // An alert to readers, announced as it appears, its text as its description.
  GtkWidget* caja =
      GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT,
                              "orientation", GTK_ORIENTATION_HORIZONTAL, "spacing", 12, nullptr));
  con_clase(caja, "velmor-aviso");
  std::string descripcion;
  for (const std::string& aviso : avisos) {
    if (!descripcion.empty())
      descripcion += ' ';
    descripcion += aviso;
  }
  gtk_accessible_update_property(GTK_ACCESSIBLE(caja), GTK_ACCESSIBLE_PROPERTY_LABEL, "Aviso",
                                 GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, descripcion.c_str(), -1);
  if (se_prefiere_oscuro(registro))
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
    // In the web view's place, and read as what it is: an alert named by its heading, with
    // the explanation as its description.
    GtkWidget* fondo =
        GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT,
                                "orientation", GTK_ORIENTATION_VERTICAL, nullptr));
    gtk_accessible_update_property(GTK_ACCESSIBLE(fondo), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   texto_detenido, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   texto_detenido_explicacion, -1);
    con_clase(fondo, "velmor-detenido");
    if (se_prefiere_oscuro(registro))
      con_clase(fondo, "oscuro");
    GtkWidget* centro = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_widget_set_halign(centro, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(centro, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(centro, TRUE);

    // The launch page's isotype: the icon at its size, clipped to the same rounded tile, and
    // left out of what is read.
    GtkWidget* icono = GTK_WIDGET(g_object_new(GTK_TYPE_IMAGE, "accessible-role",
                                               GTK_ACCESSIBLE_ROLE_PRESENTATION, "icon-name",
                                               gtk_window_get_icon_name(registro.ventana) != nullptr
                                                   ? gtk_window_get_icon_name(registro.ventana)
                                                   : "application-x-executable",
                                               "pixel-size", 72, nullptr));
    con_clase(icono, "velmor-icono");
    gtk_widget_set_overflow(icono, GTK_OVERFLOW_HIDDEN);
    gtk_widget_set_halign(icono, GTK_ALIGN_CENTER);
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
    GtkStackPage* pagina = gtk_stack_add_named(registro.escena, fondo, "detenido");
    // Nameless, or GTK would name the stack's page after its class.
    gtk_accessible_update_property(GTK_ACCESSIBLE(pagina), GTK_ACCESSIBLE_PROPERTY_LABEL, "", -1);
  }
  GtkWidget* fondo = gtk_stack_get_child_by_name(registro.escena, "detenido");
  static_cast<Detenido*>(g_object_get_data(G_OBJECT(fondo), "velmor-detenido"))->empezar =
      std::move(empezar);
  gtk_stack_set_visible_child_name(registro.escena, "detenido");
  gtk_widget_child_focus(fondo, GTK_DIR_TAB_FORWARD);
}

}  // namespace velmor::desktop
