#include "desktop/insignia.hpp"

#include <gio/gio.h>
#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <charconv>
#include <string>

#include "config/ajustes.hpp"
#include "desktop/guiones_del_escritorio.hpp"
#include "shell/json.hpp"
#include "shell/mundo.hpp"
#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

constexpr const char* canal_de_la_insignia = "velmorInsignia";
constexpr const char* clave_de_la_insignia = "velmor-insignia";
constexpr std::int64_t mayor_cuenta = (std::int64_t{1} << 53) - 1;

struct Insignia {
  std::string identificador;
  bool visible = false;  // whether the launcher shows a count of the program's now
  shell::Conexion al_apagarse;
};

Insignia& insignia_de(shell::Nucleo& nucleo) {
  GObject* aplicacion = G_OBJECT(nucleo.aplicacion());
  auto* insignia = static_cast<Insignia*>(g_object_get_data(aplicacion, clave_de_la_insignia));
  if (insignia == nullptr) {
    insignia = new Insignia{nucleo.contexto().ajustes.identificador};
    g_object_set_data_full(aplicacion, clave_de_la_insignia, insignia,
                           [](gpointer datos) { delete static_cast<Insignia*>(datos); });
  }
  return *insignia;
}

// The launcher entry is named by the desktop file's URI; the signal comes from the
// application's own object on the bus.
void anunciar(GApplication* aplicacion, Insignia& insignia, std::int64_t cuenta) {
  GDBusConnection* bus = g_application_get_dbus_connection(aplicacion);
  if (bus == nullptr)
    return;  // no session bus: no launcher to tell
  const char* ruta = g_application_get_dbus_object_path(aplicacion);
  const std::string entrada = "application://" + insignia.identificador + ".desktop";
  GVariantBuilder propiedades;
  g_variant_builder_init(&propiedades, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&propiedades, "{sv}", "count", g_variant_new_int64(cuenta));
  g_variant_builder_add(&propiedades, "{sv}", "count-visible", g_variant_new_boolean(cuenta > 0));
  g_dbus_connection_emit_signal(bus, nullptr, ruta != nullptr ? ruta : "/",
                                "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", entrada.c_str(), &propiedades), nullptr);
  insignia.visible = cuenta > 0;
}

void al_recibir(WebKitUserContentManager* /*contenido*/, JSCValue* valor, gpointer datos) {
  auto* registro = static_cast<shell::RegistroDeVentana*>(datos);
  if (valor == nullptr || !jsc_value_is_string(valor))
    return;
  g_autofree char* texto = jsc_value_to_string(valor);
  const auto cuenta = leer_insignia(texto != nullptr ? texto : "");
  if (!cuenta)
    return;
  shell::Nucleo& nucleo = *registro->nucleo;
  anunciar(G_APPLICATION(nucleo.aplicacion()), insignia_de(nucleo), *cuenta);
}

void al_apagarse(GApplication* aplicacion, gpointer datos) {
  auto* insignia = static_cast<Insignia*>(datos);
  if (!insignia->visible)
    return;
  anunciar(aplicacion, *insignia, 0);
  // The process ends without returning to the loop: the signal is sent now.
  if (GDBusConnection* bus = g_application_get_dbus_connection(aplicacion))
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

// The script with the application's origin and the handler's name in place of their markers,
// as JSON string literals, which are JavaScript string literals too.
std::string con_valores(std::string texto) {
  const std::string origen =
      shell::Json::texto("https://" + std::string(config::host_de_la_aplicacion)).serializar();
  const std::string canal = shell::Json::texto(canal_de_la_insignia).serializar();
  for (const auto& [marca, valor] :
       {std::pair<std::string_view, const std::string&>{"ORIGEN_DE_LA_APLICACION", origen},
        {"CANAL_DE_LA_INSIGNIA", canal}}) {
    for (auto i = texto.find(marca); i != std::string::npos; i = texto.find(marca, i))
      texto.replace(i, marca.size(), valor);
  }
  return texto;
}

}  // namespace

std::optional<std::int64_t> leer_insignia(std::string_view texto) {
  if (texto == "borrar" || texto == "marca")
    return 0;
  if (texto.empty() || texto.size() > 16)
    return std::nullopt;
  std::int64_t cuenta = 0;
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), cuenta);
  if (error != std::errc{} || fin != texto.data() + texto.size() || cuenta < 1 ||
      cuenta > mayor_cuenta || texto.front() == '0') {
    return std::nullopt;
  }
  return cuenta;
}

void preparar_insignia(shell::Nucleo& nucleo) {
  Insignia& insignia = insignia_de(nucleo);
  insignia.al_apagarse = shell::conectar(nucleo.aplicacion(), "shutdown", al_apagarse, &insignia);
}

void instalar_insignia(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  WebKitUserContentManager* contenido = registro.contenido.get();
  if (!webkit_user_content_manager_register_script_message_handler(
          contenido, canal_de_la_insignia, shell::mundo_de_scripts_propio)) {
    return;
  }
  const std::string senal = std::string("script-message-received::") + canal_de_la_insignia;
  registro.conexiones.push_back(shell::conectar(contenido, senal.c_str(), al_recibir, &registro));
  static const std::string de_la_pagina = con_valores(guiones::insignia_de_la_pagina);
  static const std::string del_shell = con_valores(guiones::insignia_del_shell);
  g_autoptr(WebKitUserScript) pagina =
      webkit_user_script_new(de_la_pagina.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenido, pagina);
  g_autoptr(WebKitUserScript) propio =
      webkit_user_script_new_for_world(del_shell.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                       shell::mundo_de_scripts_propio, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenido, propio);
}

}  // namespace velmor::desktop
