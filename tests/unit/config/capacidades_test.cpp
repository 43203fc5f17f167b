/*
 * Checks the permission catalogue and grant table that producir_capacidades builds, and the
 * answers that decidir_llamada and comprobar_acceso give from them. The tests that use the real
 * tables share one object, built on first use by capacidades(), and read it without changing it.
 * The expected grants come from concedidos(), a hand-written list that feeds both the default-set
 * checks and the exact comparison of allowed commands. The later tests turn an origin text into an
 * Origen with clasificar_origen and pass it with a command, a window label and a web-view label.
 * The last test fills its own Capacidades, because the real one holds no remote grants, denials or
 * overlapping grants.
 */
#include "config/capacidades.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmor::config {
namespace {

// Builds the tables once, on the first call, and hands out the same object afterwards.
// ComprobarAcceso depends on that, since it compares addresses of grants inside this object.
const Capacidades& capacidades() {
  static const Capacidades producidas = [] {
    auto resultado = producir_capacidades();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // lambda that returns one. The error is read only when the check fails.
    EXPECT_TRUE(resultado.has_value()) << resultado.error().mensaje;
    return std::move(resultado).value();
  }();
  return producidas;
}

// Permission identifiers are written with dashes and commands with underscores, so set_title
// becomes set-title before "allow-" or "deny-" is put in front.
std::string con_guiones(std::string_view comando) {
  std::string texto(comando);
  std::replace(texto.begin(), texto.end(), '_', '-');
  return texto;
}

// The commands pages may call, facility by facility, written out independently of the lists
// the program builds its tables from.
struct Concedidos {
  // The bare name, without a prefix: the tests add "core:" to look up the catalogue (core:app) and
  // "plugin:" to form a command name (plugin:app|version).
  std::string_view facultad;
  // Order matters here: ConjuntosPorDefectoEnOrden compares these, one by one, with the default
  // set of the facility.
  std::vector<std::string_view> comandos;
};

// Nine facilities with 97 commands in all: 8 + 4 + 5 + 22 + 9 + 1 + 16 + 4 + 28. A command added
// to a default set in the program has to be added here too, in the same position, and the count of
// 97 in ComandosPermitidos raised. The opener is left out because none of its commands is granted.
const std::vector<Concedidos>& concedidos() {
  static const std::vector<Concedidos> lista = {
      {"app",
       {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
        "remove_listener", "supports_multiple_windows"}},
      {"event", {"listen", "unlisten", "emit", "emit_to"}},
      {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
      {"menu",
       {"new",
        "append",
        "prepend",
        "insert",
        "remove",
        "remove_at",
        "items",
        "get",
        "popup",
        "create_default",
        "set_as_app_menu",
        "set_as_window_menu",
        "text",
        "set_text",
        "is_enabled",
        "set_enabled",
        "set_accelerator",
        "set_as_windows_menu_for_nsapp",
        "set_as_help_menu_for_nsapp",
        "is_checked",
        "set_checked",
        "set_icon"}},
      {"path",
       {"resolve_directory", "resolve_external_bin", "resolve", "normalize", "join", "dirname",
        "extname", "basename", "is_absolute"}},
      {"resources", {"close"}},
      {"tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
        "set_visible", "set_temp_dir_path", "set_icon_templated", "set_native_icon",
        "set_show_menu_on_left_click", "set_show_menu_on_right_click", "show_menu",
        "set_icon_as_template", "set_icon_with_as_template"}},
      {"webview",
       {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
      {"window", {"get_all_windows",    "scale_factor",
                  "inner_position",     "outer_position",
                  "inner_size",         "outer_size",
                  "is_fullscreen",      "is_minimized",
                  "is_maximized",       "is_focused",
                  "is_decorated",       "is_resizable",
                  "is_maximizable",     "is_minimizable",
                  "is_closable",        "is_visible",
                  "is_enabled",         "title",
                  "current_monitor",    "primary_monitor",
                  "monitor_from_point", "available_monitors",
                  "cursor_position",    "theme",
                  "is_always_on_top",   "activity_name",
                  "scene_identifier",   "internal_toggle_maximize"}},
  };
  return lista;
}

// Keeps the order of the commands, so the result can be compared directly with the permisos of a
// default set: {"version", "shell_version"} gives {"allow-version", "allow-shell-version"}.
std::vector<std::string> permisos_para(const std::vector<std::string_view>& comandos) {
  std::vector<std::string> permisos;
  for (const auto comando : comandos)
    permisos.push_back("allow-" + con_guiones(comando));
  return permisos;
}

TEST(CatalogoDePermisos, TieneLasFacultadesConSusComandosYPermisos) {
  // comandos counts distinct command names and permisos counts entries. They are normally one to
  // two, an allow and a deny for each command; the opener has 3 commands and 7 permissions,
  // because one of its permissions names no command.
  struct Esperado {
    std::string_view clave;
    std::size_t comandos;
    std::size_t permisos;
  };
  // These count what the catalogue describes, which can be more than what is granted: core:window
  // has 79 commands here and 28 in concedidos(), core:webview 18 and 4, core:app 18 and 8. The key
  // core has no permissions of its own, only a default set that points at the others.
  const std::vector<Esperado> esperados = {
      {"core", 0, 0},           {"core:app", 18, 36},  {"core:event", 4, 8},
      {"core:image", 5, 10},    {"core:menu", 22, 44}, {"core:path", 9, 18},
      {"core:resources", 1, 2}, {"core:tray", 16, 32}, {"core:webview", 18, 36},
      {"core:window", 79, 158}, {"opener", 3, 7},
  };
  const auto& catalogo = capacidades().catalogo_de_permisos;
  // Equal sizes, together with finding each expected key below, rule out an extra facility in the
  // catalogue.
  ASSERT_EQ(catalogo.size(), esperados.size());
  std::size_t total = 0;
  for (const auto& esperado : esperados) {
    SCOPED_TRACE(std::string(esperado.clave));
    const auto entrada = catalogo.find(esperado.clave);
    // Stops the test before the iterator is dereferenced if the key is missing.
    ASSERT_NE(entrada, catalogo.end());
    const PermisosDeFacultad& facultad = entrada->second;
    // Commands are gathered from both the allowing and the denying lists, so the pair for one
    // command collapses into one element: the 8 permissions of core:event leave 4 names.
    std::set<std::string> comandos;
    std::set<std::string> identificadores;
    for (const Permiso& permiso : facultad.permisos) {
      identificadores.insert(permiso.identificador);
      comandos.insert(permiso.permite.begin(), permiso.permite.end());
      comandos.insert(permiso.deniega.begin(), permiso.deniega.end());
    }
    EXPECT_EQ(comandos.size(), esperado.comandos);
    EXPECT_EQ(facultad.permisos.size(), esperado.permisos);
    // A set drops repeats, so a smaller set than the list means two permissions share an
    // identifier.
    EXPECT_EQ(identificadores.size(), facultad.permisos.size()) << "repeated identifier";
    EXPECT_TRUE(facultad.otros_conjuntos.empty());
    EXPECT_EQ(facultad.por_defecto.identificador, "default");
    EXPECT_EQ(facultad.por_defecto.descripcion, "");
    total += facultad.permisos.size();

    // Every command has exactly its allow- and deny-permission, and nothing else has scope.
    for (const std::string& comando : comandos) {
      // Going from command to permission also proves the naming rule, since the identifier is
      // rebuilt from the command. The opener's allow-default-urls names no command, so this loop
      // does not reach it; its scope is checked in a test of its own.
      const Permiso* permitir = facultad.buscar("allow-" + con_guiones(comando));
      const Permiso* denegar = facultad.buscar("deny-" + con_guiones(comando));
      ASSERT_NE(permitir, nullptr) << comando;
      ASSERT_NE(denegar, nullptr) << comando;
      // Compared as a whole list, so a permission that allowed a second command as well would
      // fail.
      EXPECT_EQ(permitir->permite, std::vector<std::string>{comando});
      EXPECT_TRUE(permitir->deniega.empty());
      EXPECT_FALSE(permitir->ambito.has_value());
      EXPECT_EQ(denegar->deniega, std::vector<std::string>{comando});
      EXPECT_TRUE(denegar->permite.empty());
      EXPECT_FALSE(denegar->ambito.has_value());
    }
  }
  // The sum of the permisos column: 36 + 8 + 10 + 44 + 18 + 2 + 32 + 36 + 158 + 7.
  EXPECT_EQ(total, 351u);
}

TEST(CatalogoDePermisos, NombraLosPermisosSegunLaRegla) {
  // The expected texts are spelled out here instead of going through con_guiones, which the other
  // tests use, so the rule is checked against fixed strings.
  EXPECT_EQ(identificador_de_permiso(Efecto::permitir, "set_title"), "allow-set-title");
  EXPECT_EQ(identificador_de_permiso(Efecto::denegar, "set_as_help_menu_for_nsapp"),
            "deny-set-as-help-menu-for-nsapp");
  EXPECT_EQ(identificador_de_permiso(Efecto::permitir, "close"), "allow-close");
  // A catalogue key loses its "core:" in the command name, while a key without that prefix, such
  // as opener, is used as it is. The command keeps its underscores.
  EXPECT_EQ(nombre_de_comando("core:window", "inner_size"), "plugin:window|inner_size");
  EXPECT_EQ(nombre_de_comando("opener", "open_url"), "plugin:opener|open_url");

  const auto& ventana = capacidades().catalogo_de_permisos.at("core:window");
  const Permiso* permiso = ventana.buscar("allow-internal-toggle-maximize");
  ASSERT_NE(permiso, nullptr);
  EXPECT_EQ(permiso->permite, std::vector<std::string>{"internal_toggle_maximize"});
}

TEST(CatalogoDePermisos, ConjuntosPorDefectoEnOrden) {
  const auto& catalogo = capacidades().catalogo_de_permisos;
  // The default set of core lists other default sets, not permissions, and it is compared in order
  // like the rest.
  EXPECT_EQ(catalogo.at("core").por_defecto.permisos,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  // This list and the one for core:webview are written in full, so they do not depend on
  // con_guiones; the loop after them covers all nine facilities through permisos_para.
  EXPECT_EQ(
      catalogo.at("core:app").por_defecto.permisos,
      (std::vector<std::string>{"allow-version", "allow-name", "allow-shell-version",
                                "allow-identifier", "allow-bundle-type", "allow-register-listener",
                                "allow-remove-listener", "allow-supports-multiple-windows"}));
  EXPECT_EQ(catalogo.at("core:webview").por_defecto.permisos,
            (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position",
                                      "allow-webview-size", "allow-internal-toggle-devtools"}));
  for (const Concedidos& facultad : concedidos()) {
    SCOPED_TRACE(std::string(facultad.facultad));
    EXPECT_EQ(catalogo.at("core:" + std::string(facultad.facultad)).por_defecto.permisos,
              permisos_para(facultad.comandos));
  }
  // Being in the opener's default set does not grant anything: ComandosPermitidos shows that
  // plugin:opener|open_url is absent from the allowed commands.
  EXPECT_EQ(catalogo.at("opener").por_defecto.permisos,
            (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir",
                                      "allow-default-urls"}));
}

TEST(CatalogoDePermisos, ElAbridorAdmiteLasDireccionesPorDefectoSinConcederlas) {
  const auto& abridor = capacidades().catalogo_de_permisos.at("opener");
  // The size is asserted first because the seventh entry is then read by index. The other six are
  // the allow and deny pairs of the three commands.
  ASSERT_EQ(abridor.permisos.size(), 7u);
  const Permiso& septimo = abridor.permisos[6];
  EXPECT_EQ(septimo.identificador, "allow-default-urls");
  // With both command lists empty, this permission contributes only its scope.
  EXPECT_TRUE(septimo.permite.empty());
  EXPECT_TRUE(septimo.deniega.empty());
  ASSERT_TRUE(septimo.ambito.has_value());
  // Each scope value is a single "url" key with its pattern, and the four are compared in this
  // order.
  const std::vector<ValorDeAmbito> esperados = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(septimo.ambito->permitidos, esperados);
  EXPECT_TRUE(septimo.ambito->denegados.empty());
}

// Compares in both directions: a grant missing from the table fails, and so does one that
// concedidos() does not list.
TEST(ComandosPermitidos, SonExactamenteLosDeLosConjuntosPorDefecto) {
  std::set<std::string> esperados;
  for (const Concedidos& facultad : concedidos()) {
    for (const auto comando : facultad.comandos) {
      // The name is put together by hand, giving for example plugin:app|version, so this test does
      // not lean on nombre_de_comando.
      esperados.insert("plugin:" + std::string(facultad.facultad) + "|" + std::string(comando));
    }
  }
  // Guards the hand-written list itself. A command repeated within a facility would vanish in the
  // set and bring the count below 97.
  ASSERT_EQ(esperados.size(), 97u);

  const Capacidades& c = capacidades();
  std::set<std::string> obtenidos;
  for (const auto& [nombre, concesiones] : c.comandos_permitidos) {
    obtenidos.insert(nombre);
    SCOPED_TRACE(nombre);
    // Asserted before front() is used, and it also shows that no command is granted twice.
    ASSERT_EQ(concesiones.size(), 1u);
    const Concesion& concesion = concesiones.front();
    ASSERT_EQ(concesion.ventanas.size(), 1u);
    EXPECT_EQ(concesion.ventanas.front().texto(), "main");
    // With no web-view patterns, only the window label can satisfy the grant. That is why the
    // decision table refuses window "otra" even when its web view is called "main".
    EXPECT_TRUE(concesion.vistas_web.empty());
    EXPECT_EQ(concesion.origen, TipoDeOrigen::local);
    EXPECT_FALSE(concesion.direcciones.has_value());
    EXPECT_FALSE(concesion.ambito.has_value());
  }
  EXPECT_EQ(obtenidos, esperados);
  // No denials and no scopes, so for these tables an answer depends only on the command name, the
  // window and the origin.
  EXPECT_TRUE(c.comandos_denegados.empty());
  EXPECT_TRUE(c.ambitos_de_comandos.empty());
  EXPECT_TRUE(c.ambitos_globales.empty());
}

// Looking each command up in the catalogue first shows that it exists and is left ungranted.
// Checking only that it is absent from the allowed commands would also pass for a misspelt name.
TEST(ComandosPermitidos, LosComandosNoConcedidosEstanEnElCatalogo) {
  struct NoConcedido {
    std::string_view clave;
    std::string_view comando;
  };
  const std::vector<NoConcedido> nombrados = {
      {"core:app", "exit"},
      {"core:app", "app_hide"},
      {"core:app", "set_dock_visibility"},
      {"core:webview", "print"},
      {"core:webview", "create_webview_window"},
      {"core:webview", "set_webview_zoom"},
      {"core:window", "set_title"},
      {"core:window", "close"},
      {"core:window", "set_size"},
      {"core:window", "set_fullscreen"},
      {"opener", "open_url"},
      {"opener", "open_path"},
      {"opener", "reveal_item_in_dir"},
  };
  const Capacidades& c = capacidades();
  for (const auto& [clave, comando] : nombrados) {
    const std::string nombre = nombre_de_comando(clave, comando);
    SCOPED_TRACE(nombre);
    const auto& facultad = c.catalogo_de_permisos.at(std::string(clave));
    EXPECT_NE(facultad.buscar("allow-" + con_guiones(comando)), nullptr);
    EXPECT_NE(facultad.buscar("deny-" + con_guiones(comando)), nullptr);
    EXPECT_FALSE(c.comandos_permitidos.contains(nombre));
  }
}

// ---------------------------------------------------------------------------------------------

bool registrada(std::string_view facultad) {
  // Every facility the application registers; it carries no tray.
  static const std::set<std::string_view> registradas = {
      "app",       "event",   "image",  "menu",   "path",
      "resources", "webview", "window", "opener", facultad_del_canal};
  // Without tray in the set, plugin:tray|new passes the table and is then answered "plugin tray
  // not found". The opener is in the set, so its refusals in the table of cases come from the
  // missing grant.
  return registradas.contains(facultad);
}

// Turns either outcome into one line of text, so each case needs a single expected column: "pasa a
// app / version" for a passed call, or the message of the refusal.
std::string describir(const DecisionDeLlamada& decision) {
  if (const auto* pasa = std::get_if<PasarALaFacultad>(&decision)) {
    return "pasa a " + std::string(pasa->facultad) + " / " + std::string(pasa->comando);
  }
  // std::get throws if the decision holds something other than a Rechazo, so a new kind of outcome
  // has to be handled here first.
  return std::get<Rechazo>(decision).mensaje();
}

TEST(DecidirLlamada, TablaDeCasos) {
  struct Caso {
    std::string_view nombre;
    std::string_view ventana;
    std::string_view vista_web;
    std::string_view origen;
    std::string_view esperado;
  };
  constexpr std::string_view local = "velmor://localhost";
  constexpr std::string_view aplicacion = "https://velmor.app";
  // Three refusals are told apart. A name that does not start with "plugin:" gets "Command ... not
  // found", one with the prefix but no matching grant gets "not allowed by ACL", and a granted one
  // whose facility is absent gets "plugin ... not found". Names are compared as they arrive,
  // without trimming or case folding: " plugin:app|version" has lost its prefix because of the
  // leading blank, and the two blanks in its message are the message's own and the name's.
  const std::vector<Caso> casos = {
      // The launch page calls what is granted.
      {"plugin:app|version", "main", "main", local, "pasa a app / version"},
      {"plugin:window|inner_size", "main", "", local, "pasa a window / inner_size"},
      {"plugin:path|resolve_directory", "main", "main", local, "pasa a path / resolve_directory"},
      // Remote pages call nothing.
      {"plugin:app|version", "main", "main", aplicacion,
       "Command plugin:app|version not allowed by ACL"},
      {"plugin:window|inner_size", "main", "main", "https://evil.example",
       "Command plugin:window|inner_size not allowed by ACL"},
      // Ungranted commands, from anywhere.
      {"plugin:window|set_title", "main", "main", local,
       "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:webview|print", "main", "main", local,
       "Command plugin:webview|print not allowed by ACL"},
      {"plugin:opener|open_url", "main", "main", local,
       "Command plugin:opener|open_url not allowed by ACL"},
      {"plugin:opener|open_url", "main", "main", aplicacion,
       "Command plugin:opener|open_url not allowed by ACL"},
      // The table lets it through but no tray facility exists.
      {"plugin:tray|new", "main", "main", local, "plugin tray not found"},
      // Only the window `main`; a web-view label cannot stand in for it.
      {"plugin:app|version", "otra", "otra", local,
       "Command plugin:app|version not allowed by ACL"},
      {"plugin:app|version", "otra", "main", local,
       "Command plugin:app|version not allowed by ACL"},
      {"plugin:app|version", "Main", "main", local,
       "Command plugin:app|version not allowed by ACL"},
      {"plugin:app|version", "main ", "main", local,
       "Command plugin:app|version not allowed by ACL"},
      // The channel-data command is not a capability.
      {comando_de_datos_del_canal, "main", "main", "https://evil.example",
       "pasa a __canal / fetch"},
      {comando_de_datos_del_canal, "otra", "", "null", "pasa a __canal / fetch"},
      // Unknown and malformed names.
      {"plugin:foo|bar", "main", "main", local, "Command plugin:foo|bar not allowed by ACL"},
      {"version", "main", "main", local, "Command version not found"},
      {"app|version", "main", "main", local, "Command app|version not found"},
      {" plugin:app|version", "main", "main", local, "Command  plugin:app|version not found"},
      {"plugin:app", "main", "main", local, "Command plugin:app not allowed by ACL"},
      {"plugin:", "main", "main", local, "Command plugin: not allowed by ACL"},
      {"plugin:|version", "main", "main", local, "Command plugin:|version not allowed by ACL"},
      {"plugin:app|", "main", "main", local, "Command plugin:app| not allowed by ACL"},
      {"plugin:app|version|x", "main", "main", local,
       "Command plugin:app|version|x not allowed by ACL"},
      {"plugin:APP|version", "main", "main", local,
       "Command plugin:APP|version not allowed by ACL"},
      {"plugin:app|version ", "main", "main", local,
       "Command plugin:app|version  not allowed by ACL"},
      {"plugin:__canal|fetch2", "main", "main", local,
       "Command plugin:__canal|fetch2 not allowed by ACL"},
      // Origins that only look like the private one are remote.
      {"plugin:app|version", "main", "main", "velmor://localhost.evil",
       "Command plugin:app|version not allowed by ACL"},
      {"plugin:app|version", "main", "main", "velmor://localhost/",
       "Command plugin:app|version not allowed by ACL"},
      {"plugin:app|version", "main", "main", "velmor://localhost:80",
       "Command plugin:app|version not allowed by ACL"},
      {"plugin:app|version", "main", "main", "http://velmor.localhost",
       "Command plugin:app|version not allowed by ACL"},
      {"plugin:app|version", "main", "main", "null",
       "Command plugin:app|version not allowed by ACL"},
  };
  const Capacidades& c = capacidades();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.nombre) + " from " + std::string(caso.origen) + " in " +
                 std::string(caso.ventana));
    const Origen origen = clasificar_origen(caso.origen);
    EXPECT_EQ(
        describir(c.decidir_llamada(caso.nombre, caso.ventana, caso.vista_web, origen, registrada)),
        caso.esperado);
  }
}

// A refused call never reaches the question whether its facility exists; a passed one asks it
// with the facility's name alone.
TEST(DecidirLlamada, ConsultaLaFacultadSoloTrasPasarLaTabla) {
  // Holds copies as strings, so the recorded names do not depend on the text behind the view
  // passed to the callback.
  std::vector<std::string> consultadas;
  const auto consulta = [&consultadas](std::string_view facultad) {
    consultadas.emplace_back(facultad);
    return facultad != "tray";
  };
  const Capacidades& c = capacidades();
  const Origen local = clasificar_origen("velmor://localhost");
  const Origen remoto = clasificar_origen("https://velmor.app");
  // Refused because the command is not granted, although window and origin are right; the next
  // call is refused for its remote origin, although the command is granted.
  EXPECT_TRUE(std::holds_alternative<Rechazo>(
      c.decidir_llamada("plugin:window|set_title", "main", "", local, consulta)));
  EXPECT_TRUE(std::holds_alternative<Rechazo>(
      c.decidir_llamada("plugin:app|version", "main", "", remoto, consulta)));
  // Has to come before the call that passes, which adds the first entry.
  EXPECT_TRUE(consultadas.empty());
  EXPECT_TRUE(std::holds_alternative<PasarALaFacultad>(
      c.decidir_llamada("plugin:app|version", "main", "", local, consulta)));
  // One entry means the question was asked once, and "app" means it was asked with the facility
  // and not with the full command name.
  EXPECT_EQ(consultadas, std::vector<std::string>{"app"});
}

TEST(ComprobarAcceso, DevuelveLaConcesionQueCoincide) {
  const Capacidades& c = capacidades();
  const Origen local = clasificar_origen("velmor://localhost", "velmor://localhost/index.html");
  EXPECT_EQ(local.tipo, TipoDeOrigen::local);
  // comprobar_acceso looks only at the grants, so the tray command matches here although
  // decidir_llamada refuses it when no tray is registered.
  const auto coincidentes = c.comprobar_acceso("plugin:tray|new", "main", "", local);
  ASSERT_EQ(coincidentes.size(), 1u);
  // Compares addresses: the result points at the grants stored in the table and does not copy
  // them, so it must not outlive the Capacidades it came from.
  EXPECT_EQ(coincidentes[0], &c.comandos_permitidos.at("plugin:tray|new").front());

  const Origen remoto = clasificar_origen("https://velmor.app", "https://velmor.app/citas");
  EXPECT_EQ(remoto.tipo, TipoDeOrigen::remoto);
  // For a remote origin the full page address is kept, path included, because the address patterns
  // of remote grants are matched against it.
  EXPECT_EQ(remoto.direccion, "https://velmor.app/citas");
  EXPECT_TRUE(c.comprobar_acceso("plugin:tray|new", "main", "", remoto).empty());
  // The channel command is the bridge's business, not the table's.
  EXPECT_TRUE(c.comprobar_acceso(comando_de_datos_del_canal, "main", "", local).empty());
}

// This build grants nothing remote, denies nothing and never matches more than one grant; a
// hand-made set shows that the check still follows its rule when it does.
TEST(ComprobarAcceso, DenegadasRemotasYVariasConcesiones) {
  // Moves the pattern out of the result of leer, which can fail on a malformed text; the patterns
  // used below are expected to be valid.
  const auto patron = [](std::string_view texto) {
    auto leido = PatronGlob::leer(texto);
    EXPECT_TRUE(leido.has_value()) << texto;
    return std::move(leido).value();
  };
  // An empty direcciones leaves the grant's origin at its default, which the calls below match as
  // local. The web-view pattern "-" matches none of the labels used, so in those grants the window
  // pattern alone decides.
  const auto concesion = [&](std::string_view ventana, std::string_view vista_web,
                             std::string_view direcciones) {
    Concesion c;
    c.ventanas.push_back(patron(ventana));
    c.vistas_web.push_back(patron(vista_web));
    if (!direcciones.empty()) {
      c.origen = TipoDeOrigen::remoto;
      c.direcciones = patron(direcciones);
    }
    return c;
  };

  Capacidades c;
  // This reference is used again after two more names are added to the map, so it needs a
  // container whose elements stay in place on insertion.
  auto& varias = c.comandos_permitidos["plugin:x|varias"];
  // Six grants match the window "ventana" through "ven*" and the seventh, "nada", does not, so 6
  // of the 7 must come back.
  for (int i = 0; i < 6; ++i)
    varias.push_back(concesion("ven*", "-", ""));
  varias.push_back(concesion("nada", "-", ""));
  // A remote grant with both a window and a web-view pattern, to show below that either label is
  // enough once the address matches.
  c.comandos_permitidos["plugin:x|remota"].push_back(
      concesion("main", "vista-[0-9]", "https://velmor.app/*"));
  // The grant covers every window and the denial only main, so the two overlap on main alone.
  c.comandos_permitidos["plugin:x|denegada"].push_back(concesion("*", "-", ""));
  c.comandos_denegados["plugin:x|denegada"].push_back(concesion("main", "-", ""));

  const Origen local = clasificar_origen("velmor://localhost");
  const auto todas = c.comprobar_acceso("plugin:x|varias", "ventana", "", local);
  ASSERT_EQ(todas.size(), 6u);
  // The matches come back in the order they were added, each pointing at its own element of
  // varias.
  for (std::size_t i = 0; i < todas.size(); ++i)
    EXPECT_EQ(todas[i], &varias[i]);

  const Origen velmor = clasificar_origen("https://velmor.app", "https://velmor.app/citas");
  // The host merely begins like the granted one: the pattern needs a slash right after velmor.app,
  // and here a dot follows.
  const Origen otro = clasificar_origen("https://velmor.app.evil", "https://velmor.app.evil/");
  EXPECT_EQ(c.comprobar_acceso("plugin:x|remota", "main", "", velmor).size(), 1u);
  // The window "otra" does not match, but vista-7 fits vista-[0-9]. The next call fails on both
  // labels, since x is not a digit.
  EXPECT_EQ(c.comprobar_acceso("plugin:x|remota", "otra", "vista-7", velmor).size(), 1u);
  EXPECT_TRUE(c.comprobar_acceso("plugin:x|remota", "otra", "vista-x", velmor).empty());
  EXPECT_TRUE(c.comprobar_acceso("plugin:x|remota", "main", "", otro).empty());
  // The window matches, yet a grant for remote origins does not serve a local one.
  EXPECT_TRUE(c.comprobar_acceso("plugin:x|remota", "main", "", local).empty());

  // The denial wins over the matching grant. Window "otra" is outside the denial, so its grant
  // still counts.
  EXPECT_TRUE(c.comprobar_acceso("plugin:x|denegada", "main", "", local).empty());
  EXPECT_EQ(c.comprobar_acceso("plugin:x|denegada", "otra", "", local).size(), 1u);
}

}  // namespace
}  // namespace velmor::config
