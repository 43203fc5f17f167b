#include "desktop/arrastrar.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <string_view>
#include <utility>

#include "shell/json.hpp"
#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

enum class Paso { entra, sobre, suelta, sale };

std::string_view nombre_del_evento(Paso paso) {
  switch (paso) {
    case Paso::entra:
      return shell::evento_arrastre_entra;
    case Paso::sobre:
      return shell::evento_arrastre_sobre;
    case Paso::suelta:
      return shell::evento_arrastre_suelta;
    case Paso::sale:
      return shell::evento_arrastre_sale;
  }
  return {};
}

// One event waiting its turn. Enter and drop wait for their paths, which GTK reads
// asynchronously; everything after them waits too, so the events keep their order.
struct Aviso {
  std::uint64_t numero;
  Paso paso;
  Posicion posicion;
  std::vector<std::string> rutas;
  bool listo;
};

// The signals through which WebKit's own drop target hears a drag.
constexpr const char* senales_del_destino[] = {"accept", "drag-enter", "drag-motion", "drag-leave",
                                               "drop"};

// What one window's drag handling keeps. It belongs to the drop target (it dies with it);
// reads still under way when it goes are cancelled and never come back to it.
struct Arrastre {
  shell::Nucleo* nucleo = nullptr;
  std::string etiqueta;
  GtkWidget* anfitrion = nullptr;                   // the widget our drop target sits on
  GtkWidget* vista = nullptr;                       // weak
  GtkEventController* destino_de_webkit = nullptr;  // weak
  std::vector<gulong> silenciados;
  guint devolucion = 0;  // idle source that gives WebKit's target its handlers back
  bool nuestro = false;  // the current drag is a file drag from elsewhere, handled here
  bool soltado = false;  // it has been dropped: no leave is reported after the drop
  std::deque<Aviso> cola;
  std::uint64_t siguiente = 0;
  shell::Ref<GCancellable> cancelar = shell::Ref<GCancellable>::adoptar(g_cancellable_new());

  ~Arrastre() {
    g_cancellable_cancel(cancelar.get());
    if (devolucion != 0)
      g_source_remove(devolucion);
    devolver();
    if (vista != nullptr)
      g_object_remove_weak_pointer(G_OBJECT(vista), reinterpret_cast<gpointer*>(&vista));
    if (destino_de_webkit != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(destino_de_webkit),
                                   reinterpret_cast<gpointer*>(&destino_de_webkit));
    }
  }

  // While a file drag is ours, WebKit's drop target is cut off from it entirely: its
  // handlers are blocked from the drag's first crossing on, so the page sees no dragenter,
  // dragover or drop for it and no file input can receive the files.
  void silenciar() {
    if (devolucion != 0) {
      g_source_remove(devolucion);
      devolucion = 0;
    }
    if (destino_de_webkit == nullptr || !silenciados.empty())
      return;
    for (const char* senal : senales_del_destino) {
      const guint id = g_signal_lookup(senal, G_OBJECT_TYPE(destino_de_webkit));
      if (id == 0)
        continue;
      while (const gulong manejador = g_signal_handler_find(
                 destino_de_webkit, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED),
                 id, 0, nullptr, nullptr, nullptr)) {
        g_signal_handler_block(destino_de_webkit, manejador);
        silenciados.push_back(manejador);
      }
    }
  }

  void devolver() {
    for (const gulong manejador : silenciados) {
      if (destino_de_webkit != nullptr &&
          g_signal_handler_is_connected(destino_de_webkit, manejador)) {
        g_signal_handler_unblock(destino_de_webkit, manejador);
      }
    }
    silenciados.clear();
  }

  // The drag's last crossing reaches every target in one go; WebKit's gets its handlers back
  // only afterwards, so it never hears the end of a drag it did not hear begin.
  void devolver_despues() {
    if (devolucion != 0)
      return;
    devolucion = g_idle_add(
        [](gpointer datos) -> gboolean {
          auto* arrastre = static_cast<Arrastre*>(datos);
          arrastre->devolucion = 0;
          arrastre->devolver();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  Posicion posicion_en_la_vista(double x, double y) const {
    double vx = x;
    double vy = y;
    if (vista != nullptr && anfitrion != vista) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gtk_widget_translate_coordinates(anfitrion, vista, x, y, &vx, &vy);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
    return {coordenada(vx), coordenada(vy)};
  }

  void avisar(const Aviso& aviso) const {
    shell::DestinoDeEventos* eventos = nucleo->eventos();
    if (eventos == nullptr)
      return;
    std::string carga;
    switch (aviso.paso) {
      case Paso::entra:
      case Paso::suelta:
        carga = carga_con_rutas(aviso.rutas, aviso.posicion);
        break;
      case Paso::sobre:
        carga = carga_con_posicion(aviso.posicion);
        break;
      case Paso::sale:
        carga = "null";
        break;
    }
    eventos->emitir_a_la_ventana(nombre_del_evento(aviso.paso), etiqueta, std::move(carga));
  }

  void vaciar() {
    while (!cola.empty() && cola.front().listo) {
      const Aviso aviso = std::move(cola.front());
      cola.pop_front();
      avisar(aviso);
    }
  }

  std::uint64_t poner(Paso paso, Posicion posicion, bool listo) {
    // Positions reported while an enter still waits for its paths are only the latest one.
    if (paso == Paso::sobre && !cola.empty() && cola.back().paso == Paso::sobre) {
      cola.back().posicion = posicion;
      return cola.back().numero;
    }
    cola.push_back({siguiente, paso, posicion, {}, listo});
    vaciar();
    return siguiente++;
  }

  void completar(std::uint64_t numero, std::vector<std::string> rutas) {
    for (Aviso& aviso : cola) {
      if (aviso.numero != numero)
        continue;
      aviso.rutas = std::move(rutas);
      aviso.listo = true;
      break;  // numbers are never reused
    }
    vaciar();
  }
};

// A read of the dragged file list, for the enter or the drop it belongs to.
struct Lectura {
  Arrastre* arrastre;
  std::uint64_t numero;
  shell::Ref<GdkDrop> soltar;  // set for a drop, which is finished once its paths are read
};

std::string ruta_en_utf8(GFile* fichero) {
  g_autofree char* ruta = g_file_get_path(fichero);
  if (ruta == nullptr)
    return {};
  if (g_utf8_validate(ruta, -1, nullptr))
    return ruta;
  g_autofree char* legible = g_filename_display_name(ruta);
  return legible;
}

void al_leer_rutas(GObject* origen, GAsyncResult* resultado, gpointer datos) {
  auto* lectura = static_cast<Lectura*>(datos);
  g_autoptr(GError) error = nullptr;
  const GValue* valor = gdk_drop_read_value_finish(GDK_DROP(origen), resultado, &error);
  if (lectura->soltar)
    gdk_drop_finish(lectura->soltar.get(), GDK_ACTION_COPY);
  const bool cancelada = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (!cancelada) {
    std::vector<std::string> rutas;
    if (valor != nullptr && G_VALUE_HOLDS(valor, GDK_TYPE_FILE_LIST)) {
      auto* lista = static_cast<GdkFileList*>(g_value_get_boxed(valor));
      // The list is the caller's, its files the drop's.
      g_autoptr(GSList) ficheros = lista != nullptr ? gdk_file_list_get_files(lista) : nullptr;
      for (GSList* f = ficheros; f != nullptr; f = f->next) {
        std::string ruta = ruta_en_utf8(G_FILE(f->data));
        if (!ruta.empty())
          rutas.push_back(std::move(ruta));
      }
    }
    lectura->arrastre->completar(lectura->numero, std::move(rutas));
  }
  delete lectura;
}

void leer_rutas(Arrastre& arrastre, GdkDrop* drop, std::uint64_t numero, bool es_la_suelta) {
  auto* lectura =
      new Lectura{&arrastre, numero,
                  es_la_suelta ? shell::Ref<GdkDrop>::compartir(drop) : shell::Ref<GdkDrop>()};
  gdk_drop_read_value_async(drop, GDK_TYPE_FILE_LIST, G_PRIORITY_DEFAULT, arrastre.cancelar.get(),
                            al_leer_rutas, lectura);
}

GdkDragAction al_entrar(GtkDropTargetAsync* destino, GdkDrop* drop, double x, double y,
                        gpointer datos) {
  auto* arrastre = static_cast<Arrastre*>(datos);
  // A drag that starts in this application is the page's own (WebKit drags links, images and
  // selections through GTK): it goes to the web view as usual.
  if (gdk_drop_get_drag(drop) != nullptr) {
    gtk_drop_target_async_reject_drop(destino, drop);
    return GdkDragAction(0);
  }
  arrastre->silenciar();
  arrastre->nuestro = true;
  arrastre->soltado = false;
  const std::uint64_t numero =
      arrastre->poner(Paso::entra, arrastre->posicion_en_la_vista(x, y), false);
  leer_rutas(*arrastre, drop, numero, false);
  return GDK_ACTION_COPY;
}

GdkDragAction al_moverse(GtkDropTargetAsync* /*destino*/, GdkDrop* /*drop*/, double x, double y,
                         gpointer datos) {
  auto* arrastre = static_cast<Arrastre*>(datos);
  arrastre->poner(Paso::sobre, arrastre->posicion_en_la_vista(x, y), true);
  return GDK_ACTION_COPY;
}

gboolean al_soltar(GtkDropTargetAsync* /*destino*/, GdkDrop* drop, double x, double y,
                   gpointer datos) {
  auto* arrastre = static_cast<Arrastre*>(datos);
  arrastre->soltado = true;
  const std::uint64_t numero =
      arrastre->poner(Paso::suelta, arrastre->posicion_en_la_vista(x, y), false);
  leer_rutas(*arrastre, drop, numero, true);
  return TRUE;
}

void al_salir(GtkDropTargetAsync* /*destino*/, GdkDrop* /*drop*/, gpointer datos) {
  auto* arrastre = static_cast<Arrastre*>(datos);
  if (!arrastre->nuestro)
    return;
  // After a drop GTK still ends the drag with a leave; the window reports none then.
  if (!arrastre->soltado)
    arrastre->poner(Paso::sale, {}, true);
  arrastre->nuestro = false;
  arrastre->soltado = false;
  arrastre->devolver_despues();
}

GtkEventController* destino_de_la_vista(GtkWidget* vista) {
  g_autoptr(GListModel) controladores = gtk_widget_observe_controllers(vista);
  GtkEventController* encontrado = nullptr;
  const guint cuantos = g_list_model_get_n_items(controladores);
  for (guint i = 0; i < cuantos && encontrado == nullptr; ++i) {
    // The widget keeps its controllers: the one found is returned without a reference.
    g_autoptr(GtkEventController) controlador =
        GTK_EVENT_CONTROLLER(g_list_model_get_item(controladores, i));
    if (GTK_IS_DROP_TARGET_ASYNC(controlador))
      encontrado = controlador;
  }
  return encontrado;
}

}  // namespace

std::int32_t coordenada(double valor) {
  if (std::isnan(valor))
    return 0;
  constexpr double minimo = std::numeric_limits<std::int32_t>::min();
  constexpr double maximo = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(valor, minimo, maximo));
}

std::string carga_con_posicion(Posicion posicion) {
  return shell::Json::objeto(
             {{"position", shell::Json::objeto({{"x", shell::Json::entero(posicion.x)},
                                                {"y", shell::Json::entero(posicion.y)}})}})
      .serializar();
}

std::string carga_con_rutas(const std::vector<std::string>& rutas, Posicion posicion) {
  std::vector<shell::Json> lista;
  lista.reserve(rutas.size());
  for (const std::string& ruta : rutas)
    lista.push_back(shell::Json::texto(ruta));
  return shell::Json::objeto(
             {{"paths", shell::Json::lista(std::move(lista))},
              {"position", shell::Json::objeto({{"x", shell::Json::entero(posicion.x)},
                                                {"y", shell::Json::entero(posicion.y)}})}})
      .serializar();
}

void al_arrastrar(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro) {
  GtkWidget* vista = GTK_WIDGET(registro.vista);
  // Our drop target must hear a drag before the web view's own target does. GTK tells a drag's
  // arrival to the outer widget first, so the target sits on the scene, the web view's own
  // container and exactly its size.
  GtkWidget* anfitrion = GTK_WIDGET(registro.escena);

  auto* arrastre = new Arrastre;
  arrastre->nucleo = &nucleo;
  arrastre->etiqueta = registro.etiqueta;
  arrastre->anfitrion = anfitrion;
  arrastre->vista = vista;
  g_object_add_weak_pointer(G_OBJECT(vista), reinterpret_cast<gpointer*>(&arrastre->vista));
  arrastre->destino_de_webkit = destino_de_la_vista(vista);
  if (arrastre->destino_de_webkit != nullptr) {
    g_object_add_weak_pointer(G_OBJECT(arrastre->destino_de_webkit),
                              reinterpret_cast<gpointer*>(&arrastre->destino_de_webkit));
  }

  // Files only: a drag that offers no file list is left to the web view.
  GdkContentFormats* formatos = gdk_content_formats_new_for_gtype(GDK_TYPE_FILE_LIST);
  GtkDropTargetAsync* destino = gtk_drop_target_async_new(formatos, GDK_ACTION_COPY);
  g_object_set_data_full(G_OBJECT(destino), "velmor-arrastre", arrastre,
                         [](gpointer datos) { delete static_cast<Arrastre*>(datos); });
  g_signal_connect(destino, "drag-enter", G_CALLBACK(al_entrar), arrastre);
  g_signal_connect(destino, "drag-motion", G_CALLBACK(al_moverse), arrastre);
  g_signal_connect(destino, "drop", G_CALLBACK(al_soltar), arrastre);
  g_signal_connect(destino, "drag-leave", G_CALLBACK(al_salir), arrastre);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(destino), GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(anfitrion, GTK_EVENT_CONTROLLER(destino));
}

}  // namespace velmor::desktop
