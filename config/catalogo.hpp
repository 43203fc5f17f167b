// The command catalogue: every command a page may name, each written once, facility by
// facility, and the permission catalogue made from them. The default sets, the table of granted
// commands (config/capacidades.hpp) and the shell's facility tables are all derived from these
// lists, so a name added, dropped or misspelt here changes all of them together, and a facility
// table that disagrees with its list does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::config {

// ---------------------------------------------------------------------------------------------
// Command names.

// A page calls "plugin:" + facility name + "|" + command name.
inline constexpr std::string_view prefijo_de_comando = "plugin:";
inline constexpr char separador_de_comando = '|';

// The bridge's own command through which a page fetches the data of a channel. It is part of
// the bridge's plumbing rather than a capability, so it stays open to every page whatever the
// table grants; the bridge registers the facility that answers it under this name.
inline constexpr std::string_view facultad_del_canal = "__canal";
inline constexpr std::string_view comando_de_datos_del_canal = "plugin:__canal|fetch";

// The facility keys of the standard facilities begin with this; the facility name inside a
// command name is the key without it.
inline constexpr std::string_view prefijo_del_nucleo = "core:";
inline constexpr std::string_view clave_del_nucleo = "core";
inline constexpr std::string_view conjunto_por_defecto = "default";

// "plugin:" + facility name + "|" + command, the facility name being the key without "core:".
std::string nombre_de_comando(std::string_view clave_de_facultad, std::string_view comando);

enum class Efecto : std::uint8_t { permitir, denegar };

// "allow-" or "deny-" followed by the command with every "_" written as "-".
std::string identificador_de_permiso(Efecto efecto, std::string_view comando);

// ---------------------------------------------------------------------------------------------
// The lists.
//
// Each names a facility's commands with one of two marks: POR_DEFECTO for a command in the
// facility's default set, which the facility answers, APARTE for one that is only declared (its
// permissions exist, but no set of this build grants it and no facility answers it). The
// default set comes first, in its order. A trailing "_" is not part of the name: it lets a
// command called like a C++ keyword ("new") be written as an identifier.

#define VELMOR_COMANDOS_DE_PATH(POR_DEFECTO, APARTE) \
  POR_DEFECTO(resolve_directory)                     \
  POR_DEFECTO(resolve_external_bin)                  \
  POR_DEFECTO(resolve)                               \
  POR_DEFECTO(normalize)                             \
  POR_DEFECTO(join)                                  \
  POR_DEFECTO(dirname)                               \
  POR_DEFECTO(extname)                               \
  POR_DEFECTO(basename)                              \
  POR_DEFECTO(is_absolute)

#define VELMOR_COMANDOS_DE_EVENT(POR_DEFECTO, APARTE) \
  POR_DEFECTO(listen)                                 \
  POR_DEFECTO(unlisten)                               \
  POR_DEFECTO(emit)                                   \
  POR_DEFECTO(emit_to)

#define VELMOR_COMANDOS_DE_WINDOW(POR_DEFECTO, APARTE) \
  POR_DEFECTO(get_all_windows)                         \
  POR_DEFECTO(scale_factor)                            \
  POR_DEFECTO(inner_position)                          \
  POR_DEFECTO(outer_position)                          \
  POR_DEFECTO(inner_size)                              \
  POR_DEFECTO(outer_size)                              \
  POR_DEFECTO(is_fullscreen)                           \
  POR_DEFECTO(is_minimized)                            \
  POR_DEFECTO(is_maximized)                            \
  POR_DEFECTO(is_focused)                              \
  POR_DEFECTO(is_decorated)                            \
  POR_DEFECTO(is_resizable)                            \
  POR_DEFECTO(is_maximizable)                          \
  POR_DEFECTO(is_minimizable)                          \
  POR_DEFECTO(is_closable)                             \
  POR_DEFECTO(is_visible)                              \
  POR_DEFECTO(is_enabled)                              \
  POR_DEFECTO(title)                                   \
  POR_DEFECTO(current_monitor)                         \
  POR_DEFECTO(primary_monitor)                         \
  POR_DEFECTO(monitor_from_point)                      \
  POR_DEFECTO(available_monitors)                      \
  POR_DEFECTO(cursor_position)                         \
  POR_DEFECTO(theme)                                   \
  POR_DEFECTO(is_always_on_top)                        \
  POR_DEFECTO(activity_name)                           \
  POR_DEFECTO(scene_identifier)                        \
  POR_DEFECTO(internal_toggle_maximize)                \
  APARTE(create)                                       \
  APARTE(center)                                       \
  APARTE(request_user_attention)                       \
  APARTE(set_resizable)                                \
  APARTE(set_maximizable)                              \
  APARTE(set_minimizable)                              \
  APARTE(set_closable)                                 \
  APARTE(set_title)                                    \
  APARTE(maximize)                                     \
  APARTE(unmaximize)                                   \
  APARTE(toggle_maximize)                              \
  APARTE(minimize)                                     \
  APARTE(unminimize)                                   \
  APARTE(show)                                         \
  APARTE(hide)                                         \
  APARTE(close)                                        \
  APARTE(destroy)                                      \
  APARTE(set_decorations)                              \
  APARTE(set_shadow)                                   \
  APARTE(set_effects)                                  \
  APARTE(set_always_on_top)                            \
  APARTE(set_always_on_bottom)                         \
  APARTE(set_content_protected)                        \
  APARTE(set_size)                                     \
  APARTE(set_min_size)                                 \
  APARTE(set_max_size)                                 \
  APARTE(set_size_constraints)                         \
  APARTE(set_position)                                 \
  APARTE(set_fullscreen)                               \
  APARTE(set_simple_fullscreen)                        \
  APARTE(set_focus)                                    \
  APARTE(set_focusable)                                \
  APARTE(set_enabled)                                  \
  APARTE(set_skip_taskbar)                             \
  APARTE(set_cursor_grab)                              \
  APARTE(set_cursor_visible)                           \
  APARTE(set_cursor_icon)                              \
  APARTE(set_cursor_position)                          \
  APARTE(set_ignore_cursor_events)                     \
  APARTE(start_dragging)                               \
  APARTE(start_resize_dragging)                        \
  APARTE(set_progress_bar)                             \
  APARTE(set_badge_count)                              \
  APARTE(set_badge_label)                              \
  APARTE(set_overlay_icon)                             \
  APARTE(set_icon)                                     \
  APARTE(set_title_bar_style)                          \
  APARTE(set_theme)                                    \
  APARTE(set_background_color)                         \
  APARTE(set_visible_on_all_workspaces)                \
  APARTE(set_opacity)

#define VELMOR_COMANDOS_DE_WEBVIEW(POR_DEFECTO, APARTE) \
  POR_DEFECTO(get_all_webviews)                         \
  POR_DEFECTO(webview_position)                         \
  POR_DEFECTO(webview_size)                             \
  POR_DEFECTO(internal_toggle_devtools)                 \
  APARTE(print)                                         \
  APARTE(create_webview)                                \
  APARTE(create_webview_window)                         \
  APARTE(webview_close)                                 \
  APARTE(webview_show)                                  \
  APARTE(webview_hide)                                  \
  APARTE(set_webview_position)                          \
  APARTE(set_webview_size)                              \
  APARTE(set_webview_focus)                             \
  APARTE(set_webview_zoom)                              \
  APARTE(set_webview_auto_resize)                       \
  APARTE(set_webview_background_color)                  \
  APARTE(reparent)                                      \
  APARTE(clear_all_browsing_data)

// "shell_version" answers the window shell's own version.
#define VELMOR_COMANDOS_DE_APP(POR_DEFECTO, APARTE) \
  POR_DEFECTO(version)                              \
  POR_DEFECTO(name)                                 \
  POR_DEFECTO(shell_version)                        \
  POR_DEFECTO(identifier)                           \
  POR_DEFECTO(bundle_type)                          \
  POR_DEFECTO(register_listener)                    \
  POR_DEFECTO(remove_listener)                      \
  POR_DEFECTO(supports_multiple_windows)            \
  APARTE(exit)                                      \
  APARTE(restart)                                   \
  APARTE(app_show)                                  \
  APARTE(app_hide)                                  \
  APARTE(set_app_theme)                             \
  APARTE(set_dock_visibility)                       \
  APARTE(set_activation_policy)                     \
  APARTE(default_window_icon)                       \
  APARTE(fetch_data_store_identifiers)              \
  APARTE(remove_data_store)

#define VELMOR_COMANDOS_DE_IMAGE(POR_DEFECTO, APARTE) \
  POR_DEFECTO(new_)                                   \
  POR_DEFECTO(from_bytes)                             \
  POR_DEFECTO(from_path)                              \
  POR_DEFECTO(rgba)                                   \
  POR_DEFECTO(size)

#define VELMOR_COMANDOS_DE_RESOURCES(POR_DEFECTO, APARTE) POR_DEFECTO(close)

#define VELMOR_COMANDOS_DE_MENU(POR_DEFECTO, APARTE) \
  POR_DEFECTO(new_)                                  \
  POR_DEFECTO(append)                                \
  POR_DEFECTO(prepend)                               \
  POR_DEFECTO(insert)                                \
  POR_DEFECTO(remove)                                \
  POR_DEFECTO(remove_at)                             \
  POR_DEFECTO(items)                                 \
  POR_DEFECTO(get)                                   \
  POR_DEFECTO(popup)                                 \
  POR_DEFECTO(create_default)                        \
  POR_DEFECTO(set_as_app_menu)                       \
  POR_DEFECTO(set_as_window_menu)                    \
  POR_DEFECTO(text)                                  \
  POR_DEFECTO(set_text)                              \
  POR_DEFECTO(is_enabled)                            \
  POR_DEFECTO(set_enabled)                           \
  POR_DEFECTO(set_accelerator)                       \
  POR_DEFECTO(set_as_windows_menu_for_nsapp)         \
  POR_DEFECTO(set_as_help_menu_for_nsapp)            \
  POR_DEFECTO(is_checked)                            \
  POR_DEFECTO(set_checked)                           \
  POR_DEFECTO(set_icon)

// No facility of this build answers the tray's commands: pages granted them are told the
// facility is not there.
#define VELMOR_COMANDOS_DE_TRAY(POR_DEFECTO, APARTE) \
  POR_DEFECTO(new_)                                  \
  POR_DEFECTO(get_by_id)                             \
  POR_DEFECTO(remove_by_id)                          \
  POR_DEFECTO(set_icon)                              \
  POR_DEFECTO(set_menu)                              \
  POR_DEFECTO(set_tooltip)                           \
  POR_DEFECTO(set_title)                             \
  POR_DEFECTO(set_visible)                           \
  POR_DEFECTO(set_temp_dir_path)                     \
  POR_DEFECTO(set_icon_templated)                    \
  POR_DEFECTO(set_native_icon)                       \
  POR_DEFECTO(set_show_menu_on_left_click)           \
  POR_DEFECTO(set_show_menu_on_right_click)          \
  POR_DEFECTO(show_menu)                             \
  POR_DEFECTO(set_icon_as_template)                  \
  POR_DEFECTO(set_icon_with_as_template)

// The opener is reached only by the program's own hooks; pages are granted none of it.
#define VELMOR_COMANDOS_DE_OPENER(POR_DEFECTO, APARTE) \
  POR_DEFECTO(open_url)                                \
  POR_DEFECTO(reveal_item_in_dir)                      \
  APARTE(open_path)

// ---------------------------------------------------------------------------------------------
// What the lists make.

namespace comandos {

// A facility's commands as the rest of the program sees them: `Lista<Window>::nombres[i]` is
// the name of the command `Window` numbers i, and the first `por_defecto` are the default set.
template <class Facultad>
struct Lista;

consteval std::string_view nombre_escrito(std::string_view identificador) {
  return identificador.ends_with('_') ? identificador.substr(0, identificador.size() - 1)
                                      : identificador;
}

template <std::size_t N>
consteval bool el_conjunto_va_primero(const std::array<bool, N>& en_el_conjunto) {
  for (std::size_t i = 1; i < N; ++i) {
    if (en_el_conjunto[i] && !en_el_conjunto[i - 1])
      return false;
  }
  return true;
}

template <std::size_t N>
consteval std::size_t cuantos_en_el_conjunto(const std::array<bool, N>& en_el_conjunto) {
  std::size_t cuantos = 0;
  for (const bool en : en_el_conjunto)
    cuantos += en ? 1 : 0;
  return cuantos;
}

// Each list is read three ways: as the enumeration, as the names and as the marks.
#define VELMOR_ENUMERADOR_(comando) comando,
#define VELMOR_NOMBRE_(comando) nombre_escrito(#comando),
#define VELMOR_SI_(comando) true,
#define VELMOR_NO_(comando) false,
#define VELMOR_LISTA_(Facultad, COMANDOS)                                                  \
  enum class Facultad : std::uint8_t { COMANDOS(VELMOR_ENUMERADOR_, VELMOR_ENUMERADOR_) }; \
  template <>                                                                              \
  struct Lista<Facultad> {                                                                 \
    static constexpr std::array nombres = {COMANDOS(VELMOR_NOMBRE_, VELMOR_NOMBRE_)};      \
    static constexpr std::array en_el_conjunto = {COMANDOS(VELMOR_SI_, VELMOR_NO_)};       \
    static_assert(el_conjunto_va_primero(en_el_conjunto),                                  \
                  "the default set comes first in a facility's list");                     \
    static constexpr std::size_t por_defecto = cuantos_en_el_conjunto(en_el_conjunto);     \
  };

VELMOR_LISTA_(Path, VELMOR_COMANDOS_DE_PATH)
VELMOR_LISTA_(Event, VELMOR_COMANDOS_DE_EVENT)
VELMOR_LISTA_(Window, VELMOR_COMANDOS_DE_WINDOW)
VELMOR_LISTA_(Webview, VELMOR_COMANDOS_DE_WEBVIEW)
VELMOR_LISTA_(App, VELMOR_COMANDOS_DE_APP)
VELMOR_LISTA_(Image, VELMOR_COMANDOS_DE_IMAGE)
VELMOR_LISTA_(Resources, VELMOR_COMANDOS_DE_RESOURCES)
VELMOR_LISTA_(Menu, VELMOR_COMANDOS_DE_MENU)
VELMOR_LISTA_(Tray, VELMOR_COMANDOS_DE_TRAY)
VELMOR_LISTA_(Opener, VELMOR_COMANDOS_DE_OPENER)

#undef VELMOR_LISTA_
#undef VELMOR_NO_
#undef VELMOR_SI_
#undef VELMOR_NOMBRE_
#undef VELMOR_ENUMERADOR_

// The name of one command, as pages write it.
template <class Facultad>
constexpr std::string_view nombre(Facultad comando) {
  return Lista<Facultad>::nombres[static_cast<std::size_t>(comando)];
}

}  // namespace comandos

// A permission that allows no command of its own but carries values for the facility's
// scope. Every value is a map with the one key `campo`.
struct DatosDePermisoConAmbito {
  std::string_view identificador;
  std::string_view campo;
  std::span<const std::string_view> permitidos;
};

inline constexpr auto direcciones_por_defecto_del_abridor =
    std::to_array<std::string_view>({"mailto:*", "tel:*", "http://*", "https://*"});
inline constexpr auto permisos_con_ambito_del_abridor = std::to_array<DatosDePermisoConAmbito>({
    {"allow-default-urls", "url", direcciones_por_defecto_del_abridor},
});

struct DatosDeFacultad {
  std::string_view clave;
  std::span<const std::string_view> comandos;
  // How many of the first commands have their allow-permission in the default set.
  std::size_t en_el_conjunto_por_defecto;
  // Follow the derived permissions; every one of them is in the default set too.
  std::span<const DatosDePermisoConAmbito> permisos_con_ambito;
};

template <class Facultad>
constexpr DatosDeFacultad datos_de_facultad(
    std::string_view clave, std::span<const DatosDePermisoConAmbito> permisos_con_ambito = {}) {
  using Lista = comandos::Lista<Facultad>;
  return {clave, Lista::nombres, Lista::por_defecto, permisos_con_ambito};
}

// The standard facilities in the order in which the core's default set names them, then the
// opener.
inline constexpr auto facultades = std::to_array<DatosDeFacultad>({
    datos_de_facultad<comandos::Path>("core:path"),
    datos_de_facultad<comandos::Event>("core:event"),
    datos_de_facultad<comandos::Window>("core:window"),
    datos_de_facultad<comandos::Webview>("core:webview"),
    datos_de_facultad<comandos::App>("core:app"),
    datos_de_facultad<comandos::Image>("core:image"),
    datos_de_facultad<comandos::Resources>("core:resources"),
    datos_de_facultad<comandos::Menu>("core:menu"),
    datos_de_facultad<comandos::Tray>("core:tray"),
    datos_de_facultad<comandos::Opener>("opener", permisos_con_ambito_del_abridor),
});

// ---------------------------------------------------------------------------------------------
// The permission catalogue, made from the lists.

// A scope value. Every scope of this build is a map of text keys to text values.
using ValorDeAmbito = std::map<std::string, std::string, std::less<>>;

struct Ambito {
  std::vector<ValorDeAmbito> permitidos;
  std::vector<ValorDeAmbito> denegados;
};

struct Permiso {
  std::string identificador;
  std::vector<std::string> permite;  // command names without the facility part
  std::vector<std::string> deniega;
  std::optional<Ambito> ambito;
};

struct ConjuntoDePermisos {
  std::string identificador;
  std::string descripcion;
  // A permission of the same facility by identifier, or another facility's permission or set
  // as key + ":" + identifier.
  std::vector<std::string> permisos;
};

struct PermisosDeFacultad {
  ConjuntoDePermisos por_defecto;
  std::vector<Permiso> permisos;
  std::map<std::string, ConjuntoDePermisos, std::less<>> otros_conjuntos;

  const Permiso* buscar(std::string_view identificador) const;
};

using CatalogoDePermisos = std::map<std::string, PermisosDeFacultad, std::less<>>;

CatalogoDePermisos catalogo_de_permisos();

}  // namespace velmor::config
