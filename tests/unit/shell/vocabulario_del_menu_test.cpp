/*
 * Checks the wording of menu labels, the key combinations bound to menu items and the data behind
 * the About dialog. A stored label first becomes plain shown text and then GMenu's escaped form,
 * and a separate test reverses that last step. Shortcuts reach GTK's accelerator notation by two
 * routes, from the standard items' stored keys and from text a page writes, and the tests hold
 * both to the same strings. The expected values live in tables, so a new rule is mostly a new row.
 */
#include "shell/vocabulario_del_menu.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "shell/acerca_de.hpp"
#include "shell/contexto.hpp"

namespace velmor::shell {
namespace {

// guardada still carries its "&" markers, mostrada is plain text, and en_gmenu is that text with
// each "_" doubled. The last two differ only in rows whose text has an underscore.
struct CasoDeEtiqueta {
  const char* guardada = "";
  bool lleva_el_nombre = false;
  // An absent, an empty and an all-blank name must give the same label, without a trailing space.
  std::optional<std::string_view> nombre;
  const char* mostrada = "";
  const char* en_gmenu = "";
};

TEST(EtiquetaDelMenu, SigueLaReglaDelNombreYDeLasMarcas) {
  const CasoDeEtiqueta casos[] = {
      {"About", true, std::nullopt, "About", "About"},
      {"About", true, "", "About", "About"},
      {"Hide", true, " \t\n ", "Hide", "Hide"},
      {"Quit", true, "\u00a0\u2003\u3000", "Quit", "Quit"},
      {"About", true, "  Velmor  ", "About Velmor", "About Velmor"},
      {"Quit", true, "\u2003Velmor\u00a0\u0085", "Quit Velmor", "Quit Velmor"},
      {"About", true, "Velmor  de  escritorio", "About Velmor  de  escritorio",
       "About Velmor  de  escritorio"},
      // An ampersand in the name is shown as it is, single or doubled.
      {"Hide", true, "Citas & Mensajes", "Hide Citas & Mensajes", "Hide Citas & Mensajes"},
      {"Quit", true, "R&&D", "Quit R&&D", "Quit R&&D"},
      {"About", true, "&", "About &", "About &"},
      // GMenu takes "_" for its own marker: a literal one is doubled for it.
      {"About", true, "mi_velmor", "About mi_velmor", "About mi__velmor"},
      // Kinds that carry no name never get one.
      {"Services", false, "Velmor", "Services", "Services"},
      {"C&lose Window", false, "Velmor", "Close Window", "Close Window"},
      // Markers of the stored labels: a single "&" goes, "&&" is one "&".
      {"Cu&t", false, std::nullopt, "Cut", "Cut"},
      {"Select &All", false, std::nullopt, "Select All", "Select All"},
      {"&Copy", false, std::nullopt, "Copy", "Copy"},
      {"Save && Quit", false, std::nullopt, "Save & Quit", "Save & Quit"},
      {"A&&&B", false, std::nullopt, "A&B", "A&B"},
      {"Zoom&", false, std::nullopt, "Zoom", "Zoom"},
  };
  for (const CasoDeEtiqueta& caso : casos) {
    SCOPED_TRACE(testing::Message()
                 << caso.guardada << " / " << (caso.nombre ? *caso.nombre : "(sin nombre)"));
    // Markers are read in the stored label only, never in the name: "Save && Quit" shrinks to one
    // "&", while the name "R&&D" keeps both. In "A&&&B" the first two give a literal "&" and the
    // third is a lone marker that goes, leaving "A&B".
    const std::string mostrada =
        etiqueta_mostrada(caso.guardada, caso.lleva_el_nombre, caso.nombre);
    EXPECT_EQ(mostrada, caso.mostrada);
    EXPECT_EQ(etiqueta_para_gmenu(mostrada), caso.en_gmenu);
  }
}

TEST(EtiquetaDelMenu, LasMarcasDeGMenuSeQuitanComoSePusieron) {
  // "_a_b_" is escaped to "__a__b__" and must read back unchanged; "__" passes through four
  // underscores.
  for (const char* texto : {"", "Close Window", "mi_velmor", "__", "_a_b_"}) {
    SCOPED_TRACE(texto);
    EXPECT_EQ(etiqueta_de_gmenu(etiqueta_para_gmenu(texto)), texto);
  }
  // A marker before a letter only marks it; a trailing one is kept.
  EXPECT_EQ(etiqueta_de_gmenu("_Archivo"), "Archivo");
  EXPECT_EQ(etiqueta_de_gmenu("fin_"), "fin_");
}

TEST(AtajoDelMenu, CadaAtajoEstandarEsUnAceleradorQueGtkEntiende) {
  // Walks the program's own table, so a row added there is tested without touching this file.
  for (const FilaEstandar& fila : elementos_estandar) {
    const std::string acelerador = acelerador_gtk(fila.atajo);
    // Key 0 stands for an item without a shortcut, and its accelerator must be the empty string,
    // which is not handed to GTK.
    if (fila.atajo.tecla == 0) {
      EXPECT_TRUE(acelerador.empty());
      continue;
    }
    guint tecla = 0;
    GdkModifierType modificadores{};
    SCOPED_TRACE(acelerador);
    ASSERT_TRUE(gtk_accelerator_parse(acelerador.c_str(), &tecla, &modificadores));
    EXPECT_EQ(tecla, static_cast<guint>(fila.atajo.tecla));
    // Only the Control bit is tested, because a row may add others, as redo does with Shift.
    EXPECT_NE(modificadores & GDK_CONTROL_MASK, 0U);
  }
}

TEST(AtajoDelMenu, UnaPaginaEscribeLosModificadoresConLasMismasTeclasQueElMenuPorDefecto) {
  // Modifiers come out in one fixed order whatever order the page used: "Option+Shift+Tab" gives
  // Shift before Alt. A repeated modifier counts once, and in "Ctrl++" the second plus is the key
  // itself.
  const std::pair<const char*, const char*> casos[] = {
      {"CmdOrCtrl+Shift+K", "<Shift><Control>k"},
      {"commandorcontrol+k", "<Control>k"},
      // Command is Control here, whether the page or the default menu says it.
      {"Cmd+Q", "<Control>q"},
      {"Command+W", "<Control>w"},
      {"Ctrl+Q", "<Control>q"},
      {"Super+K", "<Super>k"},
      {"Meta+Alt+Delete", "<Super><Alt>Delete"},
      {"Option+Shift+Tab", "<Shift><Alt>Tab"},
      {"Alt+F5", "<Alt>F5"},
      {"Ctrl++", "<Control>plus"},
      {"Shift+Enter", "<Shift>Return"},
      {"ctrl+pageup", "<Control>Page_Up"},
      {"Ctrl+Ctrl+A", "<Control>a"},
      {"K", "k"},
  };
  for (const auto& [pagina, gtk] : casos) {
    SCOPED_TRACE(pagina);
    EXPECT_EQ(leer_acelerador(pagina), std::optional<std::string>(gtk));
  }
  // The standard items' key equivalents, written as a page writes them, are the same keys.
  EXPECT_EQ(leer_acelerador("Cmd+Shift+Z"),
            acelerador_gtk(fila_de(ElementoEstandar::rehacer).atajo));
  EXPECT_EQ(leer_acelerador("Super+CmdOrCtrl+F"),
            acelerador_gtk(fila_de(ElementoEstandar::pantalla_completa).atajo));
  EXPECT_EQ(leer_acelerador("Alt+Cmd+H"),
            acelerador_gtk(fila_de(ElementoEstandar::ocultar_otras).atajo));
}

TEST(AtajoDelMenu, LoQueNoEsUnAceleradorNoSeLee) {
  // These are near misses of valid input. "Ctrl++K" fails although "Ctrl++" is accepted,
  // "Ctrl+Shift" has no key after its modifiers, and an unknown word fails both as a modifier and
  // as the key.
  for (const char* texto : {"", "Ctrl+Nada+K", "Ctrl+", "+Ctrl", "Ctrl+Shift", "Hyper+K", "Ctrl++K",
                            "Ctrl+NoEsTecla"}) {
    SCOPED_TRACE(texto);
    EXPECT_EQ(leer_acelerador(texto), std::nullopt);
  }
}

TEST(AcercaDe, LlevaNombreVersionYElIconoDelIdentificadorYNadaMasDeLaIdentidad) {
  ContextoDeAplicacion contexto;
  contexto.identidad.nombre = "Velmor";
  contexto.identidad.version.texto = "2.0.1-rc.1";
  contexto.identidad.autores = "Velmor";
  contexto.identidad.descripcion = "Velmor de escritorio";
  // The icon name comes from the settings' identifier, not from the identity block above.
  contexto.ajustes.identificador = "app.velmor.prueba";
  const DatosDeAcercaDe datos = datos_de_acerca_de(contexto);
  EXPECT_EQ(datos.nombre, "Velmor");
  EXPECT_EQ(datos.version, "2.0.1-rc.1");
  EXPECT_EQ(datos.icono, "app.velmor.prueba");
}

}  // namespace
}  // namespace velmor::shell
