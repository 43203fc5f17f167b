#include "desktop/accesible.hpp"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

// What lays the window out and means nothing to the user: an unnamed group, which readers
// pass over. (GTK 4.8 leaves a presentation-only widget out of the tree with everything under
// it, the web view included.)
void sin_presentar(gpointer objeto) {
  g_object_set(objeto, "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
}

void nombrar(GtkWidget* widget, const std::string& nombre) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 nombre.c_str(), -1);
}

void nombrar_la_vista(shell::RegistroDeVentana& registro) {
  const char* titulo = webkit_web_view_get_title(registro.vista);
  nombrar(GTK_WIDGET(registro.vista), titulo != nullptr && *titulo != '\0'
                                          ? std::string(titulo)
                                          : registro.nucleo->contexto().identidad.nombre);
}

void al_cambiar_el_titulo(GObject* /*vista*/, GParamSpec* /*propiedad*/, gpointer datos) {
  nombrar_la_vista(*static_cast<shell::RegistroDeVentana*>(datos));
}

// GTK builds each menu of the bar as a popover of its title's item, and each of its items as a
// button with the accelerator as a second label. The popover takes the title as its name; the
// item takes the accelerator as its key shortcut, and the second label, the same thing written
// out, is not read again after the item's name.
//
// The menu's own containers keep out of what is read: GTK would name the unnamed ones after
// their class ("GtkPopoverContent", "GtkStackPage"). And a menu is as tall as its items: the
// scrolled window GTK puts each menu in asks for room for its vertical scrollbar's slider even
// when nothing scrolls, which left a one-item menu with blank space under its item. The menu
// still scrolls with the wheel if it ever outgrows the screen.
void anotar_elementos(GtkWidget* widget) {
  for (GtkWidget* hijo = gtk_widget_get_first_child(widget); hijo != nullptr;
       hijo = gtk_widget_get_next_sibling(hijo)) {
#if !GTK_CHECK_VERSION(4, 18, 0)
    // GTK 4.18 names none of them after its class; there an empty name would take a menu
    // item's own, which it draws from its label.
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(hijo)) == GTK_ACCESSIBLE_ROLE_WIDGET)
      nombrar(hijo, "");
#endif
    if (GTK_IS_STACK(hijo)) {
      auto paginas = shell::Ref<GtkSelectionModel>::adoptar(gtk_stack_get_pages(GTK_STACK(hijo)));
      const guint cuantas = g_list_model_get_n_items(G_LIST_MODEL(paginas.get()));
      for (guint i = 0; i < cuantas; ++i) {
        auto pagina = shell::Ref<GObject>::adoptar(
            static_cast<GObject*>(g_list_model_get_item(G_LIST_MODEL(paginas.get()), i)));
        gtk_accessible_update_property(GTK_ACCESSIBLE(pagina.get()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       "", -1);
      }
    }
    if (GTK_IS_SCROLLBAR(hijo))  // never shown in a menu (below)
      gtk_accessible_update_state(GTK_ACCESSIBLE(hijo), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    if (GTK_IS_SCROLLED_WINDOW(hijo))
      gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(hijo), GTK_POLICY_NEVER,
                                     GTK_POLICY_EXTERNAL);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(hijo), "accel") != nullptr &&
        GTK_IS_ACCESSIBLE(hijo)) {
      g_autofree char* acelerador = nullptr;
      g_object_get(hijo, "accel", &acelerador, nullptr);
      const std::string atajo = atajo_para_lectores(acelerador == nullptr ? "" : acelerador);
      if (!atajo.empty()) {
        gtk_accessible_update_property(GTK_ACCESSIBLE(hijo), GTK_ACCESSIBLE_PROPERTY_KEY_SHORTCUTS,
                                       atajo.c_str(), -1);
#if !GTK_CHECK_VERSION(4, 18, 0)
        // GTK 4.8 hands the key shortcut to no reader (4.18 gives it as the item's key
        // binding), so the item also says it as its description, as the menu shows it
        // ("Ctrl+Q"); the label that shows it, the item's last, is then not read a second
        // time as a stray label of its own.
        GtkWidget* ultima = gtk_widget_get_last_child(hijo);
        while (ultima != nullptr && !GTK_IS_LABEL(ultima))
          ultima = gtk_widget_get_prev_sibling(ultima);
        const char* mostrado = ultima == nullptr ? nullptr : gtk_label_get_text(GTK_LABEL(ultima));
        if (ultima != nullptr && mostrado != nullptr && *mostrado != '\0') {
          gtk_accessible_update_property(GTK_ACCESSIBLE(hijo), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                         mostrado, -1);
          gtk_accessible_update_state(GTK_ACCESSIBLE(ultima), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE,
                                      -1);
        }
#endif
      }
    }
    anotar_elementos(hijo);
  }
}

void anotar_la_barra(shell::RegistroDeVentana& registro) {
  GtkWidget* barra = GTK_WIDGET(registro.barra_de_menu);
  for (GtkWidget* titulo = gtk_widget_get_first_child(barra); titulo != nullptr;
       titulo = gtk_widget_get_next_sibling(titulo)) {
    const char* nombre = nullptr;
    for (GtkWidget* hijo = gtk_widget_get_first_child(titulo); hijo != nullptr;
         hijo = gtk_widget_get_next_sibling(hijo)) {
      if (GTK_IS_LABEL(hijo) && nombre == nullptr)
        nombre = gtk_label_get_text(GTK_LABEL(hijo));
    }
    for (GtkWidget* hijo = gtk_widget_get_first_child(titulo); hijo != nullptr;
         hijo = gtk_widget_get_next_sibling(hijo)) {
      if (GTK_IS_POPOVER(hijo) && nombre != nullptr)
        nombrar(hijo, nombre);
    }
    anotar_elementos(titulo);
  }
}

void al_cambiar_el_menu(GObject* /*barra*/, GParamSpec* /*propiedad*/, gpointer datos) {
  anotar_la_barra(*static_cast<shell::RegistroDeVentana*>(datos));
}

}  // namespace

std::string nombre_de_la_barra(std::string_view nombre_del_producto) {
  return "Menús de " + std::string(nombre_del_producto);
}

std::string atajo_para_lectores(std::string_view acelerador_gtk) {
  const std::string texto(acelerador_gtk);
  guint tecla = 0;
  GdkModifierType modificadores{};
  if (texto.empty() || !gtk_accelerator_parse(texto.c_str(), &tecla, &modificadores) ||
      tecla == 0) {
    return {};
  }
  // In the order aria-keyshortcuts lists them, with its names.
  struct Modificador {
    GdkModifierType mascara;
    const char* nombre;
  };
  constexpr Modificador modificadores_en_orden[] = {
      {GDK_CONTROL_MASK, "Control"},
      {GDK_ALT_MASK, "Alt"},
      {GDK_SHIFT_MASK, "Shift"},
      {GDK_SUPER_MASK, "Meta"},
  };
  std::string atajo;
  for (const Modificador& m : modificadores_en_orden) {
    if ((modificadores & m.mascara) != 0) {
      atajo += m.nombre;
      atajo += '+';
    }
  }
  const char* nombre = gdk_keyval_name(gdk_keyval_to_upper(tecla));
  if (nombre == nullptr)
    return {};
  atajo += nombre;
  return atajo;
}

void nombrar_para_lectores(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro) {
  // Roles are read once, when the window first meets the accessibility bus: they are set here,
  // before the window is shown.
  sin_presentar(registro.caja);
  sin_presentar(registro.capas);
  sin_presentar(registro.escena);
  // The scene's pages are GTK's own objects, whose role is fixed when the stack makes them;
  // an empty name keeps the toolkit's class name from standing in for one.
  gtk_accessible_update_property(
      GTK_ACCESSIBLE(gtk_stack_get_page(registro.escena, GTK_WIDGET(registro.vista))),
      GTK_ACCESSIBLE_PROPERTY_LABEL, "", -1);
#if !GTK_CHECK_VERSION(4, 14, 0)
  // From GTK 4.14 the web view hands the reader the page's own tree, document and all; before
  // it, the web view is all a reader can reach of the page: a document, named after it.
  g_object_set(registro.vista, "accessible-role", GTK_ACCESSIBLE_ROLE_DOCUMENT, nullptr);
#endif
  nombrar_la_vista(registro);
  registro.conexiones.push_back(
      shell::conectar(registro.vista, "notify::title", al_cambiar_el_titulo, &registro));

  nombrar(GTK_WIDGET(registro.barra_de_menu),
          nombre_de_la_barra(nucleo.contexto().identidad.nombre));
  anotar_la_barra(registro);
  registro.conexiones.push_back(
      shell::conectar(registro.barra_de_menu, "notify::menu-model", al_cambiar_el_menu, &registro));
}

}  // namespace velmor::desktop
