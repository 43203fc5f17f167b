#include "desktop/notificaciones.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "config/ajustes.hpp"
#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

constexpr const char* clave_de_las_notificaciones = "velmor-notificaciones";
// The application's action a click on a notification activates, with the notification's
// identifier as its target.
constexpr const char* accion_al_pulsar = "velmor-notificacion-pulsada";

struct Mostrada {
  shell::Ref<WebKitNotification> notificacion;
  shell::Conexion cerrada;
};

struct Notificaciones {
  shell::Nucleo* nucleo;
  RespuestaGuardada respuesta;
  // What the desktop shows now, by the identifier it was sent under.
  std::map<std::string, std::unique_ptr<Mostrada>, std::less<>> mostradas;
  std::vector<shell::Conexion> conexiones;
  bool preparadas = false;
};

Notificaciones& notificaciones_de(shell::Nucleo& nucleo) {
  GObject* aplicacion = G_OBJECT(nucleo.aplicacion());
  auto* notificaciones =
      static_cast<Notificaciones*>(g_object_get_data(aplicacion, clave_de_las_notificaciones));
  if (notificaciones == nullptr) {
    g_autofree char* ruta =
        g_build_filename(nucleo.carpeta_de_datos().c_str(),
                         std::string(fichero_de_las_notificaciones).c_str(), nullptr);
    notificaciones = new Notificaciones{
        &nucleo,
        RespuestaGuardada(ruta, nucleo.modo_de_datos() == shell::ModoDeDatos::en_memoria
                                    ? Guardado::en_memoria
                                    : Guardado::en_disco),
        {},
        {}};
    g_object_set_data_full(aplicacion, clave_de_las_notificaciones, notificaciones,
                           [](gpointer datos) { delete static_cast<Notificaciones*>(datos); });
  }
  return *notificaciones;
}

// A notification with a tag is sent under its tag, so that the next one with the same tag
// takes its place on the desktop; one without, under the engine's own number for it.
std::string identificador_de(WebKitNotification* notificacion) {
  const char* etiqueta = webkit_notification_get_tag(notificacion);
  if (etiqueta != nullptr && *etiqueta != '\0')
    return std::string("etiqueta:") + etiqueta;
  return "numero:" + std::to_string(webkit_notification_get_id(notificacion));
}

void retirar(Notificaciones& notificaciones, const std::string& identificador) {
  g_application_withdraw_notification(G_APPLICATION(notificaciones.nucleo->aplicacion()),
                                      identificador.c_str());
  notificaciones.mostradas.erase(identificador);
}

struct Retirada {
  Notificaciones* notificaciones;
  std::string identificador;
  WebKitNotification* notificacion;  // compared only: whether it is still the one shown
};

// The page closed it, or the engine did for a page that went. Withdrawn once the loop is idle:
// a notification that replaces another with the same tag may come right after the old one's
// close, and the desktop then replaces the old one instead of showing a second.
void al_cerrarse(WebKitNotification* notificacion, gpointer datos) {
  auto* notificaciones = static_cast<Notificaciones*>(datos);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer d) -> gboolean {
        auto* retirada = static_cast<Retirada*>(d);
        auto& mostradas = retirada->notificaciones->mostradas;
        const auto it = mostradas.find(retirada->identificador);
        if (it != mostradas.end() && it->second->notificacion.get() == retirada->notificacion)
          retirar(*retirada->notificaciones, retirada->identificador);
        return G_SOURCE_REMOVE;
      },
      new Retirada{notificaciones, identificador_de(notificacion), notificacion},
      [](gpointer d) { delete static_cast<Retirada*>(d); });
}

gboolean al_mostrar(WebKitWebView* /*vista*/, WebKitNotification* notificacion, gpointer datos) {
  auto* registro = static_cast<shell::RegistroDeVentana*>(datos);
  shell::Nucleo& nucleo = *registro->nucleo;
  Notificaciones& notificaciones = notificaciones_de(nucleo);
  // Only pages the user allowed reach this (the engine asks first); a notification shown
  // after the answer was taken back is closed for the page instead.
  if (notificaciones.respuesta.leer() != RespuestaDelUsuario::permitido) {
    webkit_notification_close(notificacion);
    return TRUE;
  }
  const std::string identificador = identificador_de(notificacion);
  const char* titulo = webkit_notification_get_title(notificacion);
  const char* cuerpo = webkit_notification_get_body(notificacion);
  g_autoptr(GNotification) aviso = g_notification_new(
      titulo != nullptr && *titulo != '\0' ? titulo : nucleo.contexto().identidad.nombre.c_str());
  if (cuerpo != nullptr && *cuerpo != '\0')
    g_notification_set_body(aviso, cuerpo);
  g_autoptr(GIcon) icono = g_themed_icon_new(nucleo.contexto().ajustes.identificador.c_str());
  g_notification_set_icon(aviso, icono);
  const std::string accion = std::string("app.") + accion_al_pulsar;
  g_notification_set_default_action_and_target_value(aviso, accion.c_str(),
                                                     g_variant_new_string(identificador.c_str()));
  g_application_send_notification(G_APPLICATION(nucleo.aplicacion()), identificador.c_str(), aviso);
  auto mostrada = std::make_unique<Mostrada>();
  mostrada->notificacion = shell::Ref<WebKitNotification>::compartir(notificacion);
  mostrada->cerrada = shell::conectar(notificacion, "closed", al_cerrarse, &notificaciones);
  notificaciones.mostradas[identificador] = std::move(mostrada);
  return TRUE;
}

// A click on a notification: the window comes to the front, then the page gets the click. The
// action runs while GTK holds the activation token the desktop passed with it (where the
// notification service passes one), so presenting the window now is what brings it forward.
void al_pulsar(GSimpleAction* /*accion*/, GVariant* parametro, gpointer datos) {
  auto* notificaciones = static_cast<Notificaciones*>(datos);
  for (const auto& [etiqueta, registro] : notificaciones->nucleo->ventanas()) {
    if (registro->liberada)
      continue;
    gtk_window_unminimize(registro->ventana);
    gtk_window_present(registro->ventana);
  }
  if (parametro == nullptr || !g_variant_is_of_type(parametro, G_VARIANT_TYPE_STRING))
    return;
  const auto it = notificaciones->mostradas.find(g_variant_get_string(parametro, nullptr));
  if (it != notificaciones->mostradas.end())
    webkit_notification_clicked(it->second->notificacion.get());
}

// Told to each new web process before it starts: the web application's origin is allowed, or
// refused, as the user answered. An origin on neither list reads "default" until it asks.
void al_iniciar_los_permisos(WebKitWebContext* contexto, gpointer datos) {
  auto* notificaciones = static_cast<Notificaciones*>(datos);
  const std::string host(config::host_de_la_aplicacion);
  WebKitSecurityOrigin* origen = webkit_security_origin_new("https", host.c_str(), 0);
  GList* lista = g_list_append(nullptr, origen);
  switch (notificaciones->respuesta.leer()) {
    case RespuestaDelUsuario::permitido:
      webkit_web_context_initialize_notification_permissions(contexto, lista, nullptr);
      break;
    case RespuestaDelUsuario::denegado:
      webkit_web_context_initialize_notification_permissions(contexto, nullptr, lista);
      break;
    case RespuestaDelUsuario::sin_preguntar:
      webkit_web_context_initialize_notification_permissions(contexto, nullptr, nullptr);
      break;
  }
  g_list_free(lista);
  webkit_security_origin_unref(origen);
}

// The program's notifications go with it.
void al_apagarse(GApplication* aplicacion, gpointer datos) {
  auto* notificaciones = static_cast<Notificaciones*>(datos);
  auto mostradas = std::move(notificaciones->mostradas);
  notificaciones->mostradas.clear();
  for (const auto& [identificador, mostrada] : mostradas)
    g_application_withdraw_notification(aplicacion, identificador.c_str());
  // The process ends without returning to the loop: what was asked of the bus is sent now.
  if (GDBusConnection* bus = g_application_get_dbus_connection(aplicacion))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

}  // namespace

RespuestaGuardada& respuesta_de_las_notificaciones(shell::Nucleo& nucleo) {
  return notificaciones_de(nucleo).respuesta;
}

void preparar_notificaciones(shell::Nucleo& nucleo) {
  Notificaciones& notificaciones = notificaciones_de(nucleo);
  if (notificaciones.preparadas)
    return;
  notificaciones.preparadas = true;
  GtkApplication* aplicacion = nucleo.aplicacion();
  auto accion = shell::Ref<GSimpleAction>::adoptar(
      g_simple_action_new(accion_al_pulsar, G_VARIANT_TYPE_STRING));
  notificaciones.conexiones.push_back(
      shell::conectar(accion.get(), "activate", al_pulsar, &notificaciones));
  g_action_map_add_action(G_ACTION_MAP(aplicacion), G_ACTION(accion.get()));
  notificaciones.conexiones.push_back(shell::conectar(nucleo.contexto_web(),
                                                      "initialize-notification-permissions",
                                                      al_iniciar_los_permisos, &notificaciones));
  notificaciones.conexiones.push_back(
      shell::conectar(aplicacion, "shutdown", al_apagarse, &notificaciones));
}

void mostrar_notificaciones(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  registro.conexiones.push_back(
      shell::conectar(registro.vista, "show-notification", al_mostrar, &registro));
}

}  // namespace velmor::desktop
