/*
 * Checks the menu bar at two levels: the description that menu_de_la_aplicacion builds, and the
 * GMenuModel that modelo_de_menu makes from it. Both are flattened into lists of text lines, so
 * that order, labels, accelerators and section breaks are compared at once and a failure prints
 * readable lists. The model has its own expected list, because it adds action names, escaped
 * underscores and placeholder items that the description does not have.
 */
#include "desktop/menu_por_defecto.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

namespace velmor::desktop {
namespace {

// One line per menu ("# Title") and per item ("label | accelerator"), "---" between sections.
std::vector<std::string> describir(const BarraDeMenu& barra) {
  std::vector<std::string> lineas;
  for (const Submenu& submenu : barra.submenus) {
    // The notation has no mark for a disabled menu or item, so that state is checked while
    // walking. EXPECT is needed here, as ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(submenu.activo);
    std::string titulo = "# ";
    titulo += submenu.titulo;
    if (!submenu.identificador.empty())
      titulo += " [" + submenu.identificador + "]";
    lineas.push_back(titulo);
    for (const Elemento& elemento : submenu.elementos) {
      EXPECT_TRUE(elemento.activo);
      // A separator is written as its mark alone, and the loop moves on before the label and
      // shortcut are read.
      if (elemento.clase == shell::ElementoEstandar::separador) {
        lineas.push_back("---");
        continue;
      }
      // An item without a shortcut, such as About, gives an empty accelerator and is written
      // without the bar.
      const std::string acelerador = shell::acelerador_gtk(elemento.atajo);
      lineas.push_back(elemento.etiqueta + (acelerador.empty() ? "" : " | " + acelerador));
    }
  }
  return lineas;
}

// The next test replaces entries 1, 5 and 8 by position, so adding or removing a line before Quit
// means updating those indices too.
const std::vector<std::string> barra_esperada = {
    "# Velmor",
    "About",
    "---",
    "Services",
    "---",
    "Hide | <Control>h",
    "Hide Others | <Alt><Control>h",
    "---",
    "Quit | <Control>q",
    "# File",
    "Close Window | <Control>w",
    "# Edit",
    "Undo | <Control>z",
    "Redo | <Shift><Control>z",
    "---",
    "Cut | <Control>x",
    "Copy | <Control>c",
    "Paste | <Control>v",
    "Select All | <Control>a",
    "# View",
    "Toggle Full Screen | <Super><Control>f",
    "# Window [ventana]",
    "Minimize | <Control>m",
    "Zoom",
    "---",
    "Close Window | <Control>w",
    "# Help [ayuda]",
};

TEST(MenuDeLaAplicacion, TieneLosSeisMenusConSusElementosEnOrden) {
  const BarraDeMenu barra = menu_de_la_aplicacion("Velmor", std::nullopt);
  EXPECT_EQ(barra.submenus.size(), 6U);
  EXPECT_EQ(describir(barra), barra_esperada);
}

TEST(MenuDeLaAplicacion, ElNombreDelEscritorioLlegaAAcercaDeOcultarYSalir) {
  // The outer spaces of the name are trimmed, while the ampersand inside it stays as it is.
  const BarraDeMenu barra = menu_de_la_aplicacion("Velmor", " Citas & Co ");
  std::vector<std::string> esperada = barra_esperada;
  esperada[1] = "About Citas & Co";
  esperada[5] = "Hide Citas & Co | <Control>h";
  esperada[8] = "Quit Citas & Co | <Control>q";
  EXPECT_EQ(describir(barra), esperada);
  // The application menu's title is the product name, not the desktop's name.
  EXPECT_EQ(barra.submenus[0].titulo, "Velmor");
}

// The model as GTK's menu bar reads it, in the same notation as describir().
void describir_modelo(GMenuModel* modelo, std::vector<std::string>& lineas) {
  // The direct children of a menu are its sections, not its items. The model has no separator
  // items, so "---" is written before each section except the first.
  const int secciones = g_menu_model_get_n_items(modelo);
  for (int s = 0; s < secciones; ++s) {
    if (s > 0)
      lineas.push_back("---");
    g_autoptr(GMenuModel) seccion = g_menu_model_get_item_link(modelo, s, G_MENU_LINK_SECTION);
    EXPECT_NE(seccion, nullptr) << "every item of a menu sits in a section";
    // The failure is already recorded; skipping the section keeps the inner loop from using a null
    // model.
    if (seccion == nullptr)
      continue;
    for (int i = 0; i < g_menu_model_get_n_items(seccion); ++i) {
      // Each string read with "s" is a new copy, freed at the end of each turn of the loop. A
      // missing attribute leaves its pointer null, which is how the lines below tell that there is
      // no action or accelerator.
      g_autofree char* etiqueta = nullptr;
      g_autofree char* accion = nullptr;
      g_autofree char* acelerador = nullptr;
      g_menu_model_get_item_attribute(seccion, i, G_MENU_ATTRIBUTE_LABEL, "s", &etiqueta);
      g_menu_model_get_item_attribute(seccion, i, G_MENU_ATTRIBUTE_ACTION, "s", &accion);
      g_menu_model_get_item_attribute(seccion, i, "accel", "s", &acelerador);
      g_autoptr(GMenuModel) submenu = g_menu_model_get_item_link(seccion, i, G_MENU_LINK_SUBMENU);
      std::string linea = etiqueta ? etiqueta : "(sin etiqueta)";
      if (accion != nullptr)
        linea += std::string(" -> ") + accion;
      if (acelerador != nullptr)
        linea += std::string(" | ") + acelerador;
      // The number counts the direct children of the submenu, which are sections: "submenu de 1"
      // means one section, however many items it holds.
      if (submenu != nullptr)
        linea += " (submenu de " + std::to_string(g_menu_model_get_n_items(submenu)) + ")";
      lineas.push_back(linea);
    }
  }
}

TEST(ModeloDeMenu, LlevaSeccionesAccionesYAceleradores) {
  // "mi_app" has an underscore on purpose: GTK takes a single one in a label as the mark of a
  // mnemonic, so the model must double it for the name to show as written.
  auto modelo = modelo_de_menu(menu_de_la_aplicacion("Velmor", "mi_app"));
  std::vector<std::string> lineas;
  // The cast takes no reference, so barra is valid only as long as modelo lives.
  GMenuModel* barra = G_MENU_MODEL(modelo.get());
  for (int m = 0; m < g_menu_model_get_n_items(barra); ++m) {
    g_autofree char* titulo = nullptr;
    g_menu_model_get_item_attribute(barra, m, G_MENU_ATTRIBUTE_LABEL, "s", &titulo);
    std::string linea = "# ";
    linea += titulo != nullptr ? titulo : "?";
    lineas.push_back(linea);
    g_autoptr(GMenuModel) submenu = g_menu_model_get_item_link(barra, m, G_MENU_LINK_SUBMENU);
    // describir_modelo reads the submenu without checking it, so a missing one has to end the test
    // here.
    ASSERT_NE(submenu, nullptr);
    describir_modelo(submenu, lineas);
  }
  // Help has no items in the description, but here it gets a placeholder line so that it does not
  // open empty. The identifiers of Window and Help are not part of the titles.
  const std::vector<std::string> esperadas = {
      "# Velmor",
      "About mi__app -> app.acerca-de",
      "---",
      "Services (submenu de 1)",
      "---",
      "Hide mi__app -> app.ocultar | <Control>h",
      "Hide Others -> app.ocultar-otras | <Alt><Control>h",
      "---",
      "Quit mi__app -> app.salir | <Control>q",
      "# File",
      "Close Window -> app.cerrar-ventana | <Control>w",
      "# Edit",
      "Undo -> app.deshacer | <Control>z",
      "Redo -> app.rehacer | <Shift><Control>z",
      "---",
      "Cut -> app.cortar | <Control>x",
      "Copy -> app.copiar | <Control>c",
      "Paste -> app.pegar | <Control>v",
      "Select All -> app.seleccionar-todo | <Control>a",
      "# View",
      "Toggle Full Screen -> app.pantalla-completa | <Super><Control>f",
      "# Window",
      "Minimize -> app.minimizar | <Control>m",
      "Zoom -> app.zoom",
      "---",
      "Close Window -> app.cerrar-ventana | <Control>w",
      "# Help",
      "No Help Available -> app.sin-contenido",
  };
  EXPECT_EQ(lineas, esperadas);

  // Services holds its one placeholder, pointing at the same always-disabled action.
  g_autoptr(GMenuModel) aplicacion = g_menu_model_get_item_link(barra, 0, G_MENU_LINK_SUBMENU);
  // Section 0 holds About and section 1 holds only Services, hence the indices 1 and 0 used to
  // reach its submenu.
  g_autoptr(GMenuModel) seccion = g_menu_model_get_item_link(aplicacion, 1, G_MENU_LINK_SECTION);
  g_autoptr(GMenuModel) servicios = g_menu_model_get_item_link(seccion, 0, G_MENU_LINK_SUBMENU);
  ASSERT_NE(servicios, nullptr);
  std::vector<std::string> de_servicios;
  describir_modelo(servicios, de_servicios);
  EXPECT_EQ(de_servicios, std::vector<std::string>{"No Services Apply -> app.sin-contenido"});
}

}  // namespace
}  // namespace velmor::desktop
