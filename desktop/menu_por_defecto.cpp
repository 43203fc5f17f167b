#include "desktop/menu_por_defecto.hpp"

#include <gtk/gtk.h>

#include <span>
#include <utility>

#include "shell/nucleo.hpp"
#include "shell/ordenes_estandar.hpp"

namespace velmor::desktop {
namespace {

using Clase = shell::ElementoEstandar;
using shell::acelerador_gtk;
using shell::etiqueta_para_gmenu;
using shell::Turno;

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

// What an action needs when it runs. One is made per action and lives as long as the action.
struct Orden {
  shell::Nucleo* nucleo = nullptr;
  Clase clase = Clase::separador;
};

void al_activar(GSimpleAction* /*accion*/, GVariant* /*parametro*/, gpointer datos) {
  auto* orden = static_cast<Orden*>(datos);
  shell::hacer(orden->clase, *orden->nucleo, shell::ventana_activa(*orden->nucleo));
}

std::string nombre_de_accion(const shell::FilaEstandar& fila) {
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

constexpr const char* clave_de_la_devolucion = "velmor-devolucion-del-teclado";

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
  GtkWidget* barra = GTK_WIDGET(registro.barra_de_menu);
  if (registro.liberada || !gtk_widget_get_visible(barra))
    return;
  GtkWidget* foco = gtk_root_get_focus(GTK_ROOT(registro.ventana));
  const bool en_la_barra =
      foco != nullptr && (foco == barra || gtk_widget_is_ancestor(foco, barra));
  if ((foco == nullptr || en_la_barra) && !hay_un_menu_abierto(barra)) {
    // To what the window shows in the web view's place, when it shows something else (the
    // notice of a page that could not go on): a hidden web view cannot take the keyboard.
    GtkWidget* visible = gtk_stack_get_visible_child(registro.escena);
    if (visible != nullptr && visible != GTK_WIDGET(registro.vista))
      gtk_widget_child_focus(visible, GTK_DIR_TAB_FORWARD);
    else
      gtk_widget_grab_focus(GTK_WIDGET(registro.vista));
  }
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

BarraDeMenu menu_de_la_aplicacion(std::string_view nombre_del_producto,
                                  std::optional<std::string_view> nombre_de_la_aplicacion) {
  BarraDeMenu barra;
  for (const FilaDeMenu& fila : filas_de_menu) {
    Submenu submenu;
    submenu.titulo =
        fila.titulo.empty() ? std::string(nombre_del_producto) : std::string(fila.titulo);
    submenu.identificador = std::string(fila.identificador);
    for (Clase clase : fila.elementos) {
      submenu.elementos.push_back({clase, shell::etiqueta_estandar(clase, nombre_de_la_aplicacion),
                                   shell::fila_de(clase).atajo, true});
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
      const shell::FilaEstandar& fila = shell::fila_de(elemento.clase);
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
  const std::optional<std::string> nombre =
      shell::nombre_de_la_aplicacion(contexto.ajustes.identificador);
  const BarraDeMenu barra = menu_de_la_aplicacion(
      contexto.identidad.nombre, nombre ? std::optional<std::string_view>(*nombre) : std::nullopt);
  auto modelo = modelo_de_menu(barra);
  nucleo.poner_menu(shell::Ref<GMenuModel>::compartir(G_MENU_MODEL(modelo.get())));

  // This desktop has no windows menu or help menu for the system to manage, so the two
  // identified submenus are not registered anywhere.
  GtkApplication* aplicacion = nucleo.aplicacion();
  auto sin_contenido = shell::Ref<GSimpleAction>::adoptar(
      g_simple_action_new(std::string(accion_sin_contenido).c_str(), nullptr));
  g_simple_action_set_enabled(sin_contenido.get(), FALSE);
  g_action_map_add_action(G_ACTION_MAP(aplicacion), G_ACTION(sin_contenido.get()));
  for (const shell::FilaEstandar& fila : shell::elementos_estandar) {
    if (fila.accion.empty())
      continue;
    const std::string accion(fila.accion);
    auto simple = shell::Ref<GSimpleAction>::adoptar(g_simple_action_new(accion.c_str(), nullptr));
    g_signal_connect_data(
        simple.get(), "activate", G_CALLBACK(al_activar), new Orden{&nucleo, fila.elemento},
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
  g_object_set_data_full(G_OBJECT(registro.ventana), clave_de_la_devolucion, devolucion,
                         [](gpointer datos) { delete static_cast<DevolucionDelTeclado*>(datos); });
  registro.conexiones.push_back(
      shell::conectar(registro.ventana, "notify::focus-widget", al_cambiar_el_foco, devolucion));
}

void revisar_el_teclado(shell::RegistroDeVentana& registro) {
  auto* devolucion = static_cast<DevolucionDelTeclado*>(
      g_object_get_data(G_OBJECT(registro.ventana), clave_de_la_devolucion));
  if (devolucion != nullptr)
    programar_la_devolucion(*devolucion);
}

void atajos_de_edicion(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  // In the bubble phase the window hears a key only after the web view has had it: WebKit
  // performs the editing keys it knows itself, a page may take any of them, and what both
  // leave unhandled reaches the menu's action.
  GtkEventController* controlador = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(controlador, GTK_PHASE_BUBBLE);
  for (const shell::FilaEstandar& fila : shell::elementos_estandar) {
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
