/*
 * Turns menu labels and shortcut texts into the forms GTK reads. Labels have two notations: one
 * marks mnemonics with an ampersand and is resolved to the plain text a user sees, the other is
 * the menu model's, where the underscore is the mark and is escaped or stripped. Shortcuts written
 * by pages are split at plus signs, matched against the two word tables, rebuilt in GTK's
 * accelerator syntax and then checked by GTK's own parser. Nothing here keeps state, and text that
 * cannot be read as a shortcut gives no value rather than an error.
 */
#include "shell/vocabulario_del_menu.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include <cctype>

#include "shell/objeto.hpp"

namespace velmor::shell {
namespace {

// White space as the desktop's text system knows it: every Unicode separator and control
// space, NEL included.
bool es_espacio(gunichar c) {
  // GLib classes NEL (U+0085) as a control character, not a space, so it is tested apart.
  return g_unichar_isspace(c) || c == 0x85;
}

// Trims by whole characters, not bytes; text that is all white space comes back empty.
std::string recortar(std::string_view texto) {
  std::string valido(texto);
  // The character functions below are undefined on malformed UTF-8, so bad bytes are replaced
  // first. `inicio` and `fin` point into `valido`, which must not change after they are taken.
  if (!g_utf8_validate(valido.data(), static_cast<gssize>(valido.size()), nullptr)) {
    g_autofree char* arreglado =
        g_utf8_make_valid(valido.data(), static_cast<gssize>(valido.size()));
    valido = arreglado;
  }
  const char* inicio = valido.c_str();
  const char* fin = inicio + valido.size();
  while (inicio < fin && es_espacio(g_utf8_get_char(inicio)))
    inicio = g_utf8_next_char(inicio);
  while (fin > inicio) {
    const char* anterior = g_utf8_find_prev_char(inicio, fin);
    if (anterior == nullptr || !es_espacio(g_utf8_get_char(anterior)))
      break;
    fin = anterior;
  }
  return std::string(inicio, fin);
}

std::string en_minusculas(std::string_view texto) {
  std::string resultado(texto);
  for (char& c : resultado)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return resultado;
}

// The words pages write for modifiers, and the flag each one is. "Ctrl" and "Cmd" both name
// the key of an application's commands, Control here, as Command does in the default menu;
// "Super" and "Meta" name the Super key, the one the default menu's Control lands on.
constexpr std::array<std::pair<std::string_view, Modificador>, 11> palabras_de_modificador = {{
    {"cmdorctrl", comando},
    {"commandorcontrol", comando},
    {"cmd", comando},
    {"command", comando},
    {"ctrl", comando},
    {"control", comando},
    {"super", control},
    {"meta", control},
    {"alt", opcion},
    {"option", opcion},
    {"shift", mayusculas},
}};

// Keys pages name with a word of their own, and GDK's name for each.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> palabras_de_tecla = {{
    {"enter", "Return"},
    {"return", "Return"},
    {"space", "space"},
    {"tab", "Tab"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"backspace", "BackSpace"},
    {"delete", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"plus", "plus"},
}};

// The word table goes first, in any case, then single characters, lowered so that "S" gives "s".
// Anything else must be GDK's own name with its case kept, such as "F5".
std::optional<std::string> tecla_de(std::string_view parte) {
  const std::string minusculas = en_minusculas(parte);
  for (const auto& [palabra, gdk] : palabras_de_tecla) {
    if (palabra == minusculas)
      return std::string(gdk);
  }
  if (parte.size() == 1) {
    const guint valor = gdk_unicode_to_keyval(
        static_cast<gunichar>(std::tolower(static_cast<unsigned char>(parte[0]))));
    if (const char* nombre = gdk_keyval_name(valor))
      return std::string(nombre);
  }
  const std::string tal_cual(parte);
  if (gdk_keyval_from_name(tal_cual.c_str()) != GDK_KEY_VoidSymbol)
    return tal_cual;
  return std::nullopt;
}

}  // namespace

const FilaEstandar& fila_de(ElementoEstandar elemento) {
  for (const FilaEstandar& fila : elementos_estandar) {
    if (fila.elemento == elemento)
      return fila;
  }
  // An element without a row gets the last one, so the table must never be empty.
  return elementos_estandar.back();
}

// Resolves the marks: a single ampersand vanishes and a double one becomes one, so "&Open" shows
// as "Open".
std::string etiqueta_mostrada(std::string_view guardada, bool lleva_el_nombre,
                              std::optional<std::string_view> nombre_de_la_aplicacion) {
  std::string marcada(guardada);
  if (lleva_el_nombre && nombre_de_la_aplicacion) {
    const std::string nombre = recortar(*nombre_de_la_aplicacion);
    if (!nombre.empty()) {
      marcada += ' ';
      // The name's ampersands are doubled because the loop below halves them again: "R&D" becomes
      // "R&&D" here and is shown as "R&D".
      for (char c : nombre)
        marcada += c == '&' ? std::string_view("&&") : std::string_view(&c, 1);
    }
  }
  std::string mostrada;
  for (std::size_t i = 0; i < marcada.size(); ++i) {
    if (marcada[i] != '&') {
      mostrada += marcada[i];
    } else if (i + 1 < marcada.size() && marcada[i + 1] == '&') {
      mostrada += '&';
      ++i;
    }
  }
  return mostrada;
}

std::string etiqueta_estandar(ElementoEstandar elemento,
                              std::optional<std::string_view> nombre_de_la_aplicacion) {
  const FilaEstandar& fila = fila_de(elemento);
  return etiqueta_mostrada(fila.etiqueta_guardada, fila.lleva_el_nombre, nombre_de_la_aplicacion);
}

// Doubles each underscore so that the menu shows it instead of taking it for a mnemonic: "a_b"
// becomes "a__b".
std::string etiqueta_para_gmenu(std::string_view mostrada) {
  std::string escapada;
  for (char c : mostrada) {
    escapada += c;
    if (c == '_')
      escapada += '_';
  }
  return escapada;
}

std::string etiqueta_de_gmenu(std::string_view marcada) {
  std::string limpia;
  for (std::size_t i = 0; i < marcada.size(); ++i) {
    // Skipping the mark and copying whatever follows keeps the second underscore of a pair, so
    // "_File" gives "File" and "a__b" gives "a_b". A lone underscore at the end stays.
    if (marcada[i] == '_' && i + 1 < marcada.size())
      ++i;
    limpia += marcada[i];
  }
  return limpia;
}

// The `control` flag is written as Super and `comando` as Control, matching the word table above.
// Without a key the result is empty, whatever the modifiers.
std::string acelerador_gtk(unsigned modificadores, std::string_view tecla) {
  if (tecla.empty())
    return {};
  std::string texto;
  if ((modificadores & mayusculas) != 0)
    texto += "<Shift>";
  if ((modificadores & control) != 0)
    texto += "<Super>";
  if ((modificadores & opcion) != 0)
    texto += "<Alt>";
  if ((modificadores & comando) != 0)
    texto += "<Control>";
  texto += tecla;
  return texto;
}

std::string acelerador_gtk(Atajo atajo) {
  if (atajo.tecla == 0)
    return {};
  return acelerador_gtk(atajo.modificadores, std::string_view(&atajo.tecla, 1));
}

// Each part before the last must be a modifier and the last a key: "Shift+CmdOrCtrl+S" gives
// "<Shift><Control>s". Repeated modifiers merge into one flag.
std::optional<std::string> leer_acelerador(std::string_view texto) {
  unsigned modificadores = 0;
  std::size_t inicio = 0;
  while (true) {
    // Searching one past the start lets "Ctrl++" split into "Ctrl" and "+", which gives
    // "<Control>plus". An empty text or a trailing plus, as in "Ctrl+", leaves an empty part and
    // is refused.
    const std::size_t mas = texto.find('+', inicio + 1);  // a lone "+" key is a key
    const std::string_view parte = texto.substr(inicio, mas - inicio);
    if (parte.empty())
      return std::nullopt;
    if (mas == std::string_view::npos) {
      const std::optional<std::string> tecla = tecla_de(parte);
      if (!tecla)
        return std::nullopt;
      std::string acelerador = acelerador_gtk(modificadores, *tecla);
      guint valor = 0;
      GdkModifierType mascara{};
      if (!gtk_accelerator_parse(acelerador.c_str(), &valor, &mascara) || valor == 0)
        return std::nullopt;
      return acelerador;
    }
    const std::string minusculas = en_minusculas(parte);
    bool conocido = false;
    for (const auto& [palabra, modificador] : palabras_de_modificador) {
      if (palabra == minusculas) {
        modificadores |= modificador;
        conocido = true;
      }
    }
    if (!conocido)
      return std::nullopt;
    inicio = mas + 1;
  }
}

std::optional<std::string> nombre_de_la_aplicacion(std::string_view identificador) {
  const std::string entrada = std::string(identificador) + ".desktop";
  auto info = Ref<GDesktopAppInfo>::adoptar(g_desktop_app_info_new(entrada.c_str()));
  if (!info)
    return std::nullopt;
  const char* nombre = g_app_info_get_name(G_APP_INFO(info.get()));
  if (nombre == nullptr)
    return std::nullopt;
  // The name belongs to `info`, so it is copied before that reference goes.
  return std::string(nombre);
}

}  // namespace velmor::shell
