#include "desktop/menu.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <span>
#include <utility>

#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

// The bar, menu by menu. The first menu is titled with the product name; a separator splits
// a menu into sections.
struct FilaDeMenu {
  std::string_view titulo;  // empty: the product name
  std::string_view identificador;
  std::span<const Clase> elementos;
};

constexpr Clase elementos_de_la_aplicacion[] = {
    Clase::acerca_de, Clase::separador,     Clase::servicios, Clase::separador,
    Clase::ocultar,   Clase::ocultar_otras, Clase::separador, Clase::salir,
};
constexpr Clase elementos_de_archivo[] = {Clase::cerrar_ventana};
constexpr Clase elementos_de_edicion[] = {
    Clase::deshacer, Clase::rehacer, Clase::separador,        Clase::cortar,
    Clase::copiar,   Clase::pegar,   Clase::seleccionar_todo,
};
constexpr Clase elementos_de_vista[] = {Clase::pantalla_completa};
constexpr Clase elementos_de_ventana[] = {
    Clase::minimizar,
    Clase::zoom,
    Clase::separador,
    Clase::cerrar_ventana,
};

constexpr FilaDeMenu filas_de_menu[] = {
    {"", "", elementos_de_la_aplicacion},
    {"File", "", elementos_de_archivo},
    {"Edit", "", elementos_de_edicion},
    {"View", "", elementos_de_vista},
    {"Window", identificador_de_ventana, elementos_de_ventana},
    {"Help", identificador_de_ayuda, {}},
};

// White space as the desktop's text system knows it: every Unicode separator and control
// space, NEL included.
bool es_espacio(gunichar c) {
  return g_unichar_isspace(c) || c == 0x85;
}

std::string recortar(std::string_view texto) {
  std::string valido(texto);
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

const char* orden_de_edicion(Clase clase) {
  switch (clase) {
    case Clase::deshacer:
      return WEBKIT_EDITING_COMMAND_UNDO;
    case Clase::rehacer:
      return WEBKIT_EDITING_COMMAND_REDO;
    case Clase::cortar:
      return WEBKIT_EDITING_COMMAND_CUT;
    case Clase::copiar:
      return WEBKIT_EDITING_COMMAND_COPY;
    case Clase::pegar:
      return WEBKIT_EDITING_COMMAND_PASTE;
    case Clase::seleccionar_todo:
      return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default:
      return nullptr;
  }
}

// What an action needs when it runs. One is made per action and lives as long as the action.
struct Orden {
  shell::Nucleo* nucleo = nullptr;
  Clase clase = Clase::separador;
  DatosDeAcercaDe acerca_de;
  GtkWindow* dialogo = nullptr;  // the About window while it exists (a weak pointer)
};

// The window the command is for: the application's active window, if it is one of the
// shell's. Anything else (the About window, no window at all) leaves the command nothing to
// act on.
shell::RegistroDeVentana* ventana_activa(shell::Nucleo& nucleo) {
  GtkWindow* activa = gtk_application_get_active_window(nucleo.aplicacion());
  for (const auto& [etiqueta, registro] : nucleo.ventanas()) {
    if (!registro->liberada && registro->ventana == activa)
      return registro.get();
  }
  return nullptr;
}

void quitar_las_selecciones(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget) && gtk_label_get_selectable(GTK_LABEL(widget)))
    gtk_label_select_region(GTK_LABEL(widget), 0, 0);
  for (GtkWidget* hijo = gtk_widget_get_first_child(widget); hijo != nullptr;
       hijo = gtk_widget_get_next_sibling(hijo)) {
    quitar_las_selecciones(hijo);
  }
}

void mostrar_acerca_de(Orden& orden) {
  if (orden.dialogo == nullptr) {
    GtkWidget* dialogo = gtk_about_dialog_new();
    gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(dialogo), orden.acerca_de.nombre.c_str());
    gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(dialogo), orden.acerca_de.version.c_str());
    gtk_about_dialog_set_logo_icon_name(GTK_ABOUT_DIALOG(dialogo),
                                        orden.nucleo->contexto().ajustes.identificador.c_str());
    gtk_window_set_hide_on_close(GTK_WINDOW(dialogo), TRUE);
    // The window is not one of the application's (the menu's commands would look for a web
    // view in it), so it answers the two keys of a window itself: Ctrl+W closes it, Ctrl+Q
    // quits as it does everywhere. Escape closes it already.
    GtkEventController* teclas = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(teclas),
        gtk_shortcut_new(gtk_shortcut_trigger_parse_string("<Control>w"),
                         gtk_callback_action_new(
                             [](GtkWidget* ventana, GVariant*, gpointer) -> gboolean {
                               gtk_window_close(GTK_WINDOW(ventana));
                               return TRUE;
                             },
                             nullptr, nullptr)));
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(teclas),
        gtk_shortcut_new(gtk_shortcut_trigger_parse_string("<Control>q"),
                         gtk_callback_action_new(
                             [](GtkWidget*, GVariant*, gpointer datos) -> gboolean {
                               static_cast<shell::Nucleo*>(datos)->salir_ahora();
                               return TRUE;
                             },
                             orden.nucleo, nullptr)));
    gtk_widget_add_controller(dialogo, teclas);
    // GTK gives a new window's focus to its first focusable widget, here the selectable
    // program name, and selects the whole of it. Nothing should start selected: once the
    // window is shown and has its focus, every selection in it is cleared (the labels stay
    // selectable, and Tab still reaches them).
    const auto deseleccionar_luego = +[](GtkWidget* ventana) {
      g_idle_add_full(
          G_PRIORITY_HIGH_IDLE,
          [](gpointer datos) -> gboolean {
            quitar_las_selecciones(static_cast<GtkWidget*>(datos));
            return G_SOURCE_REMOVE;
          },
          g_object_ref(ventana), g_object_unref);
    };
    g_signal_connect(dialogo, "map", G_CALLBACK(deseleccionar_luego), nullptr);
    g_signal_connect(dialogo, "notify::focus-widget",
                     G_CALLBACK(+[](GtkWidget* ventana, GParamSpec*, gpointer datos) {
                       if (!gtk_widget_get_mapped(ventana))
                         return;
                       reinterpret_cast<void (*)(GtkWidget*)>(datos)(ventana);
                       g_signal_handlers_disconnect_by_data(ventana, datos);
                     }),
                     reinterpret_cast<gpointer>(deseleccionar_luego));
    orden.dialogo = GTK_WINDOW(dialogo);
    g_object_add_weak_pointer(G_OBJECT(dialogo), reinterpret_cast<gpointer*>(&orden.dialogo));
  }
  if (shell::RegistroDeVentana* registro = ventana_activa(*orden.nucleo)) {
    gtk_window_set_transient_for(orden.dialogo, registro->ventana);
  }
  gtk_window_present(orden.dialogo);
}

void ejecutar(Orden& orden) {
  shell::Nucleo& nucleo = *orden.nucleo;
  switch (orden.clase) {
    case Clase::acerca_de:
      mostrar_acerca_de(orden);
      return;
    case Clase::ocultar:
      // The nearest thing to hiding an application here is minimizing its windows.
      for (const auto& [etiqueta, registro] : nucleo.ventanas()) {
        if (!registro->liberada)
          gtk_window_minimize(registro->ventana);
      }
      return;
    case Clase::ocultar_otras:
      // An application cannot hide the others on this desktop: the item does nothing.
      return;
    case Clase::salir:
      nucleo.salir_ahora();
      return;
    default:
      break;
  }
  shell::RegistroDeVentana* registro = ventana_activa(nucleo);
  if (registro == nullptr)
    return;
  if (const char* edicion = orden_de_edicion(orden.clase)) {
    webkit_web_view_execute_editing_command(registro->vista, edicion);
    return;
  }
  GtkWindow* ventana = registro->ventana;
  switch (orden.clase) {
    case Clase::cerrar_ventana:
      nucleo.pedir_cierre(registro->etiqueta);
      break;
    case Clase::minimizar:
      gtk_window_minimize(ventana);
      break;
    case Clase::zoom:
      if (gtk_window_is_maximized(ventana)) {
        gtk_window_unmaximize(ventana);
      } else {
        gtk_window_maximize(ventana);
      }
      break;
    case Clase::pantalla_completa:
      if (gtk_window_is_fullscreen(ventana)) {
        gtk_window_unfullscreen(ventana);
      } else {
        gtk_window_fullscreen(ventana);
      }
      break;
    default:
      break;
  }
}

void al_activar(GSimpleAction* /*accion*/, GVariant* /*parametro*/, gpointer datos) {
  ejecutar(*static_cast<Orden*>(datos));
}

std::string nombre_de_accion(const FilaDeClase& fila) {
  return "app." + std::string(fila.accion);
}

shell::Ref<GMenu> submenu_sin_contenido(std::string_view etiqueta) {
  auto seccion = shell::Ref<GMenu>::adoptar(g_menu_new());
  const std::string accion = "app." + std::string(accion_sin_contenido);
  g_menu_append(seccion.get(), etiqueta_para_gmenu(etiqueta).c_str(), accion.c_str());
  auto submenu = shell::Ref<GMenu>::adoptar(g_menu_new());
  g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(seccion.get()));
  return submenu;
}

// The keyboard belongs to the web view: a menu of the bar, opened with the pointer or with
// F10, takes it only while it is open. Once no menu of the bar is open and the focus is left
// on the bar itself (its items keep it after Escape, a choice or a click elsewhere) or nowhere,
// it goes back to the web view, and the page's own focused field with it. The check waits for
// the loop to be idle, so that moving from one menu to the next (Left, Right) is not undone
// halfway.
bool hay_un_menu_abierto(GtkWidget* barra) {
  for (GtkWidget* item = gtk_widget_get_first_child(barra); item != nullptr;
       item = gtk_widget_get_next_sibling(item)) {
    for (GtkWidget* hijo = gtk_widget_get_first_child(item); hijo != nullptr;
         hijo = gtk_widget_get_next_sibling(hijo)) {
      if (GTK_IS_POPOVER(hijo) && gtk_widget_get_visible(hijo))
        return true;
    }
  }
  return false;
}

struct DevolucionDelTeclado {
  shell::RegistroDeVentana* registro = nullptr;
  guint pendiente = 0;

  ~DevolucionDelTeclado() {
    if (pendiente != 0)
      g_source_remove(pendiente);
  }
};

void devolver_si_hace_falta(DevolucionDelTeclado& devolucion) {
  shell::RegistroDeVentana& registro = *devolucion.registro;
  if (registro.liberada || registro.barra_de_menu == nullptr)
    return;
  GtkWidget* foco = gtk_root_get_focus(GTK_ROOT(registro.ventana));
  const bool en_la_barra =
      foco != nullptr &&
      (foco == registro.barra_de_menu || gtk_widget_is_ancestor(foco, registro.barra_de_menu));
  if ((foco == nullptr || en_la_barra) && !hay_un_menu_abierto(registro.barra_de_menu))
    gtk_widget_grab_focus(GTK_WIDGET(registro.vista));
}

void programar_la_devolucion(DevolucionDelTeclado& devolucion) {
  if (devolucion.pendiente != 0)
    return;
  devolucion.pendiente = g_idle_add(
      [](gpointer datos) -> gboolean {
        auto* d = static_cast<DevolucionDelTeclado*>(datos);
        d->pendiente = 0;
        devolver_si_hace_falta(*d);
        return G_SOURCE_REMOVE;
      },
      &devolucion);
}

void al_cambiar_el_foco(GObject* /*ventana*/, GParamSpec* /*propiedad*/, gpointer datos) {
  programar_la_devolucion(*static_cast<DevolucionDelTeclado*>(datos));
}

}  // namespace

const FilaDeClase& fila_de(Clase clase) {
  for (const FilaDeClase& fila : filas_de_clase) {
    if (fila.clase == clase)
      return fila;
  }
  return filas_de_clase.back();
}

std::string etiqueta_mostrada(std::string_view guardada, bool lleva_el_nombre,
                              std::optional<std::string_view> nombre_de_la_aplicacion) {
  std::string marcada(guardada);
  if (lleva_el_nombre && nombre_de_la_aplicacion) {
    const std::string nombre = recortar(*nombre_de_la_aplicacion);
    if (!nombre.empty()) {
      marcada += ' ';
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

std::string etiqueta_para_gmenu(std::string_view mostrada) {
  std::string escapada;
  for (char c : mostrada) {
    escapada += c;
    if (c == '_')
      escapada += '_';
  }
  return escapada;
}

std::string acelerador_gtk(Atajo atajo) {
  if (atajo.tecla == 0)
    return {};
  std::string texto;
  if ((atajo.modificadores & mayusculas) != 0)
    texto += "<Shift>";
  if ((atajo.modificadores & control) != 0)
    texto += "<Super>";
  if ((atajo.modificadores & opcion) != 0)
    texto += "<Alt>";
  if ((atajo.modificadores & comando) != 0)
    texto += "<Control>";
  texto += atajo.tecla;
  return texto;
}

std::optional<std::string> nombre_de_la_aplicacion(std::string_view identificador) {
  const std::string entrada = std::string(identificador) + ".desktop";
  auto info = shell::Ref<GDesktopAppInfo>::adoptar(g_desktop_app_info_new(entrada.c_str()));
  if (!info)
    return std::nullopt;
  const char* nombre = g_app_info_get_name(G_APP_INFO(info.get()));
  if (nombre == nullptr)
    return std::nullopt;
  return std::string(nombre);
}

BarraDeMenu menu_de_la_aplicacion(std::string_view nombre_del_producto, std::string_view version,
                                  std::optional<std::string_view> nombre_de_la_aplicacion) {
  BarraDeMenu barra;
  barra.acerca_de = {std::string(nombre_del_producto), std::string(version)};
  for (const FilaDeMenu& fila : filas_de_menu) {
    Submenu submenu;
    submenu.titulo =
        fila.titulo.empty() ? std::string(nombre_del_producto) : std::string(fila.titulo);
    submenu.identificador = std::string(fila.identificador);
    for (Clase clase : fila.elementos) {
      const FilaDeClase& datos = fila_de(clase);
      submenu.elementos.push_back({clase,
                                   etiqueta_mostrada(datos.etiqueta_guardada, datos.lleva_el_nombre,
                                                     nombre_de_la_aplicacion),
                                   datos.atajo, true});
    }
    barra.submenus.push_back(std::move(submenu));
  }
  return barra;
}

shell::Ref<GMenu> modelo_de_menu(const BarraDeMenu& barra) {
  auto modelo = shell::Ref<GMenu>::adoptar(g_menu_new());
  for (const Submenu& submenu : barra.submenus) {
    auto contenido = shell::Ref<GMenu>::adoptar(g_menu_new());
    auto seccion = shell::Ref<GMenu>::adoptar(g_menu_new());
    const auto cerrar_seccion = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(seccion.get())) > 0) {
        g_menu_append_section(contenido.get(), nullptr, G_MENU_MODEL(seccion.get()));
      }
      seccion = shell::Ref<GMenu>::adoptar(g_menu_new());
    };
    for (const Elemento& elemento : submenu.elementos) {
      const FilaDeClase& fila = fila_de(elemento.clase);
      const std::string etiqueta = etiqueta_para_gmenu(elemento.etiqueta);
      if (elemento.clase == Clase::separador) {
        cerrar_seccion();
        continue;
      }
      shell::Ref<GMenuItem> item;
      if (elemento.clase == Clase::servicios) {
        // No service menu exists here for the system to fill: the submenu says so.
        auto vacio = submenu_sin_contenido(etiqueta_sin_servicios);
        item = shell::Ref<GMenuItem>::adoptar(
            g_menu_item_new_submenu(etiqueta.c_str(), G_MENU_MODEL(vacio.get())));
      } else {
        item = shell::Ref<GMenuItem>::adoptar(
            g_menu_item_new(etiqueta.c_str(), nombre_de_accion(fila).c_str()));
        if (const std::string acelerador = acelerador_gtk(elemento.atajo); !acelerador.empty()) {
          g_menu_item_set_attribute(item.get(), "accel", "s", acelerador.c_str());
        }
      }
      g_menu_append_item(seccion.get(), item.get());
    }
    cerrar_seccion();
    if (g_menu_model_get_n_items(G_MENU_MODEL(contenido.get())) == 0)
      contenido = submenu_sin_contenido(etiqueta_sin_ayuda);
    auto entrada = shell::Ref<GMenuItem>::adoptar(g_menu_item_new_submenu(
        etiqueta_para_gmenu(submenu.titulo).c_str(), G_MENU_MODEL(contenido.get())));
    if (!submenu.identificador.empty()) {
      g_menu_item_set_attribute(entrada.get(), "id", "s", submenu.identificador.c_str());
    }
    g_menu_append_item(modelo.get(), entrada.get());
  }
  return modelo;
}

void instalar_menu(shell::Nucleo& nucleo) {
  const auto& contexto = nucleo.contexto();
  const std::optional<std::string> nombre = nombre_de_la_aplicacion(contexto.ajustes.identificador);
  const BarraDeMenu barra =
      menu_de_la_aplicacion(contexto.identidad.nombre, contexto.identidad.version.texto,
                            nombre ? std::optional<std::string_view>(*nombre) : std::nullopt);
  auto modelo = modelo_de_menu(barra);
  nucleo.poner_menu(shell::Ref<GMenuModel>::compartir(G_MENU_MODEL(modelo.get())));

  // This desktop has no windows menu or help menu for the system to manage, so the two
  // identified submenus are not registered anywhere.
  GtkApplication* aplicacion = nucleo.aplicacion();
  auto sin_contenido = shell::Ref<GSimpleAction>::adoptar(
      g_simple_action_new(std::string(accion_sin_contenido).c_str(), nullptr));
  g_simple_action_set_enabled(sin_contenido.get(), FALSE);
  g_action_map_add_action(G_ACTION_MAP(aplicacion), G_ACTION(sin_contenido.get()));
  for (const FilaDeClase& fila : filas_de_clase) {
    if (fila.accion.empty())
      continue;
    const std::string accion(fila.accion);
    auto simple = shell::Ref<GSimpleAction>::adoptar(g_simple_action_new(accion.c_str(), nullptr));
    g_signal_connect_data(
        simple.get(), "activate", G_CALLBACK(al_activar),
        new Orden{&nucleo, fila.clase, barra.acerca_de},
        [](gpointer datos, GClosure*) { delete static_cast<Orden*>(datos); }, GConnectFlags{});
    g_action_map_add_action(G_ACTION_MAP(aplicacion), G_ACTION(simple.get()));
    if (fila.turno == Turno::antes_que_la_pagina) {
      if (const std::string acelerador = acelerador_gtk(fila.atajo); !acelerador.empty()) {
        const char* aceleradores[] = {acelerador.c_str(), nullptr};
        gtk_application_set_accels_for_action(aplicacion, nombre_de_accion(fila).c_str(),
                                              aceleradores);
      }
    }
  }
}

void devolver_el_teclado(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  auto* devolucion = new DevolucionDelTeclado{&registro};
  g_object_set_data_full(G_OBJECT(registro.ventana), "velmor-devolucion-del-teclado", devolucion,
                         [](gpointer datos) { delete static_cast<DevolucionDelTeclado*>(datos); });
  registro.conexiones.push_back(
      shell::conectar(registro.ventana, "notify::focus-widget", al_cambiar_el_foco, devolucion));
}

void atajos_de_edicion(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  // In the bubble phase the window hears a key only after the web view has had it: WebKit
  // performs the editing keys it knows itself, a page may take any of them, and what both
  // leave unhandled reaches the menu's action.
  GtkEventController* controlador = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(controlador, GTK_PHASE_BUBBLE);
  for (const FilaDeClase& fila : filas_de_clase) {
    if (fila.turno != Turno::despues_de_la_pagina)
      continue;
    const std::string acelerador = acelerador_gtk(fila.atajo);
    if (acelerador.empty())
      continue;
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(controlador),
        gtk_shortcut_new(gtk_shortcut_trigger_parse_string(acelerador.c_str()),
                         gtk_named_action_new(nombre_de_accion(fila).c_str())));
  }
  gtk_widget_add_controller(GTK_WIDGET(registro.ventana), controlador);
}

}  // namespace velmor::desktop
