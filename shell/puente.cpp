#include "shell/puente.hpp"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "config/ajustes.hpp"
#include "shell/guiones_de_las_paginas.hpp"
#include "shell/mundo.hpp"
#include "shell/nucleo.hpp"
#include "url/url.hpp"

namespace velmor::shell {
namespace {

const std::string mensaje_de_tamano =
    "the call is larger than " + std::to_string(tamano_maximo_de_llamada) + " bytes";

// The shell's values go into its world's script as one JSON object, which is a JavaScript
// object literal too: data, never code.
constexpr std::string_view marca_de_valores = "VALORES_DEL_SHELL";
// Counted by comparing at each place rather than with find(): g++ 12 cannot evaluate find()
// in a constant expression under -fsanitize=null (the sanitized build).
constexpr bool una_sola_vez(std::string_view texto, std::string_view marca) {
  int veces = 0;
  for (std::size_t i = 0; i + marca.size() <= texto.size(); ++i) {
    if (texto.substr(i, marca.size()) == marca)
      ++veces;
  }
  return veces == 1;
}
static_assert(una_sola_vez(guiones::mundo_del_shell, marca_de_valores),
              "the shell's world script takes its values in place of one VALORES_DEL_SHELL");

const std::string& guion_del_mundo_propio() {
  static const std::string guion = [] {
    std::string texto = guiones::mundo_del_shell;
    const Json valores = Json::objeto({
        {"canal", Json::texto(canal_del_puente)},
        {"limite", Json::entero(static_cast<std::int64_t>(tamano_maximo_de_llamada))},
        {"mensajeDeTamano", Json::texto(mensaje_de_tamano)},
        {"origenPrivado", Json::texto(config::origen_privado)},
        {"comandoDelCanal", Json::texto(config::comando_de_datos_del_canal)},
    });
    texto.replace(texto.find(marca_de_valores), marca_de_valores.size(), valores.serializar());
    return texto;
  }();
  return guion;
}

WebKitUserContentInjectedFrames marcos_de(MarcosDelGuion marcos) {
  switch (marcos) {
    case MarcosDelGuion::todos:
      return WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    case MarcosDelGuion::principal:
      return WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  }
  return WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
}

void anadir_guion(WebKitUserContentManager* contenido, const GuionDelPuente& guion) {
  g_autoptr(WebKitUserScript) script =
      guion.mundo == MundoDelGuion::pagina
          ? webkit_user_script_new(guion.texto.data(), marcos_de(guion.marcos),
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(guion.texto.data(), marcos_de(guion.marcos),
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                             mundo_de_scripts_propio, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenido, script);
}

bool es_direccion_privada(std::string_view direccion) {
  const auto url = url::parse(direccion);
  return url && url->scheme() == config::esquema_privado && url->hostname() == "localhost" &&
         url->port().empty();
}

// A property of the message as text; the shell's world always sends strings and booleans. The
// text is taken whole, with any U+0000 in it, which the readers then refuse: read as a C
// string it would end there, and the shell would read less than the page sent.
std::optional<std::string> propiedad_de_texto(JSCValue* objeto, const char* nombre) {
  g_autoptr(JSCValue) valor = jsc_value_object_get_property(objeto, nombre);
  if (valor == nullptr || !jsc_value_is_string(valor))
    return std::nullopt;
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(valor);
  if (bytes == nullptr)
    return std::nullopt;
  gsize largo = 0;
  const auto* datos = static_cast<const char*>(g_bytes_get_data(bytes, &largo));
  return std::string(datos == nullptr ? "" : datos, largo);
}

bool propiedad_booleana(JSCValue* objeto, const char* nombre) {
  g_autoptr(JSCValue) valor = jsc_value_object_get_property(objeto, nombre);
  return valor != nullptr && jsc_value_is_boolean(valor) && jsc_value_to_boolean(valor);
}

void anunciar_documento(RegistroDeVentana& ventana, const std::string& documento,
                        const config::Origen& origen);

gboolean al_recibir_llamada(WebKitUserContentManager* /*contenido*/, JSCValue* valor,
                            WebKitScriptMessageReply* respuesta, gpointer datos) {
  auto* ventana = static_cast<RegistroDeVentana*>(datos);
  expected<std::string, Error> resultado = unexpected(std::string("malformed bridge message"));
  // Nothing may unwind into WebKit: any failure becomes the call's rejection.
  try {
    if (valor != nullptr && jsc_value_is_object(valor)) {
      const auto origen = propiedad_de_texto(valor, "origen");
      const auto direccion = propiedad_de_texto(valor, "direccion");
      const auto documento = propiedad_de_texto(valor, "documento");
      const auto mensaje = propiedad_de_texto(valor, "mensaje");
      if (documento && origen && direccion && propiedad_booleana(valor, "anuncio")) {
        if (propiedad_booleana(valor, "principal"))
          anunciar_documento(*ventana, *documento, clasificar_llamada(*origen, *direccion));
        resultado = std::string("null");
      } else if (origen && direccion && documento) {
        const auto comando = propiedad_de_texto(valor, "comando");
        DatosDeLlamada llamada{*origen, *direccion, *documento,
                               propiedad_booleana(valor, "principal")};
        if (mensaje) {
          llamada.mensaje = *mensaje;
          llamada.contenido = Contenido::texto;
        } else if (comando) {
          llamada.contenido = Contenido::nombre;
          llamada.comando = *comando;
        } else {
          llamada.contenido =
              propiedad_booleana(valor, "ilegible") ? Contenido::ilegible : Contenido::sin_nombre;
        }
        resultado = atender_llamada(*ventana->nucleo, *ventana, llamada);
      }
    }
  } catch (const std::exception& e) {
    resultado = unexpected(std::string("the call failed inside the shell: ") + e.what());
  } catch (...) {
    resultado = unexpected(std::string("the call failed inside the shell"));
  }
  if (resultado) {
    g_autoptr(JSCValue) texto =
        jsc_value_new_string(jsc_value_get_context(valor), resultado->c_str());
    webkit_script_message_reply_return_value(respuesta, texto);
  } else {
    webkit_script_message_reply_return_error_message(respuesta, resultado.error().mensaje.c_str());
  }
  return TRUE;
}

gboolean al_pedir_impresion(WebKitWebView* /*vista*/, WebKitPrintOperation* /*operacion*/,
                            gpointer /*datos*/) {
  return TRUE;  // handled: nothing is ever printed
}

void olvidar_documento(RegistroDeVentana& ventana) {
  for (const auto& facultad : ventana.nucleo->facultades()) {
    facultad->al_cambiar_de_documento(ventana.etiqueta);
  }
}

// WebKit reports a main-frame commit before the new document's first message, so the token
// cleared at the commit is set again by the document that follows it. What was kept for the
// window between the two belonged to the document that went.
void anunciar_documento(RegistroDeVentana& ventana, const std::string& documento,
                        const config::Origen& origen) {
  ventana.documento_principal = documento;
  ventana.principal_es_local = origen.tipo == config::TipoDeOrigen::local;
  olvidar_documento(ventana);
}

void al_cambiar_carga(WebKitWebView* /*vista*/, WebKitLoadEvent evento, gpointer datos) {
  if (evento != WEBKIT_LOAD_COMMITTED)
    return;
  auto* ventana = static_cast<RegistroDeVentana*>(datos);
  ventana->documento_principal.clear();
  ventana->principal_es_local = false;
  olvidar_documento(*ventana);
}

gboolean al_terminar_proceso_web(WebKitWebView* /*vista*/,
                                 WebKitWebProcessTerminationReason /*motivo*/, gpointer datos) {
  auto* ventana = static_cast<RegistroDeVentana*>(datos);
  ventana->documento_principal.clear();
  ventana->principal_es_local = false;
  olvidar_documento(*ventana);
  return FALSE;
}

}  // namespace

std::vector<GuionDelPuente> guiones_del_puente(const config::Ajustes& ajustes) {
  // The page's entry carries its calls straight to the shell's world of the same frame; with no
  // isolating frame there is no other entry to give pages.
  const std::string_view entrada = [&]() -> std::string_view {
    switch (ajustes.aislamiento_de_mensajes) {
      case config::CaminoDeLasLlamadas::directo:
        return guiones::entrada_de_la_pagina;
    }
    return guiones::entrada_de_la_pagina;
  }();
  std::vector<GuionDelPuente> lista = {
      {entrada, MarcosDelGuion::todos, MundoDelGuion::pagina},
      {guiones::impresion, MarcosDelGuion::principal, MundoDelGuion::pagina},
      {guion_del_mundo_propio(), MarcosDelGuion::todos, MundoDelGuion::shell},
  };
  if (ajustes.objeto_global_en_las_paginas == config::Interruptor::encendido)
    lista.push_back({guiones::objeto_global, MarcosDelGuion::todos, MundoDelGuion::pagina});
  // Last of the page's world, so that every script before it may still add to the prototype.
  if (ajustes.congelar_prototipos == config::Interruptor::encendido) {
    lista.push_back({guiones::prototipos_congelados, MarcosDelGuion::todos, MundoDelGuion::pagina});
  }
  return lista;
}

expected<MensajeDelPuente, Error> leer_mensaje(std::string_view texto) {
  if (texto.size() > tamano_maximo_de_llamada)
    return unexpected(mensaje_de_tamano);
  auto json = leer_json(texto);
  if (!json)
    return unexpected("the call is not valid JSON: " + json.error().mensaje);
  if (!json->es_objeto())
    return unexpected(std::string("the call must be a JSON object"));
  const auto comando = json->miembro("cmd");
  if (!comando || !comando->es_texto()) {
    return unexpected(std::string("the call names no command: `cmd` must be a string"));
  }
  // An empty or overlong name is refused by the capability check, like any other name it
  // does not grant.
  MensajeDelPuente mensaje{comando->como_texto(), Json::objeto({})};
  if (auto argumentos = json->miembro("args")) {
    if (!argumentos->es_objeto())
      return unexpected(std::string("`args` must be a JSON object"));
    mensaje.argumentos = std::move(*argumentos);
  }
  return mensaje;
}

config::Origen clasificar_llamada(std::string_view origen_del_documento,
                                  std::string_view direccion) {
  const bool privado =
      origen_del_documento == config::origen_privado && es_direccion_privada(direccion);
  // Only the private origin's own text makes a call local, so anything else is passed as an
  // opaque origin and classified as remote, described by the frame's address.
  return config::clasificar_origen(privado ? config::origen_privado : std::string_view("null"),
                                   direccion);
}

config::Origen clasificar_en_la_ventana(const RegistroDeVentana& ventana,
                                        const DatosDeLlamada& datos) {
  config::Origen origen = clasificar_llamada(datos.origen, datos.direccion);
  // A frame of the private origin has the standing of a local page only while the window's
  // main frame shows a page of that origin too: inside the web application's page it is as
  // remote as the page around it.
  if (!datos.principal && !ventana.principal_es_local)
    origen.tipo = config::TipoDeOrigen::remoto;
  return origen;
}

expected<std::string, Error> atender_llamada(Nucleo& nucleo, RegistroDeVentana& ventana,
                                             const DatosDeLlamada& datos) {
  if (datos.mensaje.size() > tamano_maximo_de_llamada)
    return unexpected(mensaje_de_tamano);
  // A call of a main-frame document that has been replaced (its web process may deliver it
  // late) reaches nothing: its answer would have nobody to go to, and what it asked for
  // would outlive it.
  if (datos.principal && datos.documento != ventana.documento_principal) {
    return unexpected(std::string("the page that made this call is no longer shown"));
  }
  const auto& capacidades = nucleo.contexto().capacidades;
  const std::string_view etiqueta = ventana.etiqueta;
  // The window's web view carries the window's label: one web view per window.
  const config::Origen origen = clasificar_en_la_ventana(ventana, datos);
  const auto registrada = [&nucleo](std::string_view facultad) {
    return nucleo.facultad(facultad) != nullptr;
  };
  const auto decidir = [&](std::string_view nombre) -> config::DecisionDeLlamada {
    if (!capacidades) {
      // Without a capability set nothing is granted.
      return config::Rechazo{config::MotivoDeRechazo::no_permitido, nombre};
    }
    return capacidades->decidir_llamada(nombre, etiqueta, etiqueta, origen, registrada);
  };

  // Only the name came: a frame outside the private origin, which can call nothing but the
  // channel command, kept the rest.
  switch (datos.contenido) {
    case Contenido::texto:
      break;
    case Contenido::ilegible:
      return unexpected(std::string("the call is not valid JSON"));
    case Contenido::sin_nombre:
      return unexpected(std::string("the call names no command: `cmd` must be a string"));
    case Contenido::nombre: {
      const auto decision = decidir(datos.comando);
      if (const auto* rechazo = std::get_if<config::Rechazo>(&decision))
        return unexpected(rechazo->mensaje());
      return unexpected(std::string("the call's arguments did not reach the shell"));
    }
  }

  // Whether a call passes depends on its name alone, so a call that is refused is refused
  // before the rest of a text that may be a megabyte long is read: a private frame inside a
  // remote page, or a local page calling what it is not granted.
  if (const auto nombre = leer_comando_sin_leer_el_resto(datos.mensaje)) {
    const auto decision = decidir(*nombre);
    if (const auto* rechazo = std::get_if<config::Rechazo>(&decision))
      return unexpected(rechazo->mensaje());
  }

  VELMOR_TOMAR(mensaje, leer_mensaje(datos.mensaje));
  const std::string& nombre = mensaje.comando;
  const auto decision = decidir(nombre);
  if (const auto* rechazo = std::get_if<config::Rechazo>(&decision))
    return unexpected(rechazo->mensaje());
  const auto& pasar = std::get<config::PasarALaFacultad>(decision);
  Facultad* facultad = nucleo.facultad(pasar.facultad);
  ContextoDeLlamada llamada{nucleo, ventana, nombre, origen, datos.principal, datos.documento};
  VELMOR_TOMAR(resultado, facultad->invocar(pasar.comando, mensaje.argumentos, llamada));
  return resultado.serializar();
}

void instalar_puente(Nucleo& nucleo, RegistroDeVentana& ventana) {
  WebKitUserContentManager* contenido = ventana.contenido.get();
  webkit_user_content_manager_register_script_message_handler_with_reply(
      contenido, canal_del_puente, mundo_de_scripts_propio);
  const std::string senal = std::string("script-message-with-reply-received::") + canal_del_puente;
  ventana.conexiones.push_back(conectar(contenido, senal.c_str(), al_recibir_llamada, &ventana));

  for (const auto& guion : guiones_del_puente(nucleo.contexto().ajustes))
    anadir_guion(contenido, guion);

  ventana.conexiones.push_back(conectar(ventana.vista, "print", al_pedir_impresion, nullptr));
  ventana.conexiones.push_back(conectar(ventana.vista, "load-changed", al_cambiar_carga, &ventana));
  ventana.conexiones.push_back(
      conectar(ventana.vista, "web-process-terminated", al_terminar_proceso_web, &ventana));

  // The shell's own close listener: a page that listens for the close request gets it, and
  // the window stays open for that page to decide.
  ventana.oyentes_de_cierre.push_back(
      [nucleo = ventana.nucleo](std::string_view etiqueta, RespuestaUnica& respuesta) {
        DestinoDeEventos* eventos = nucleo->eventos();
        if (eventos == nullptr || !eventos->hay_suscriptores(evento_cierre_pedido, etiqueta)) {
          return;
        }
        respuesta.impedir();
        eventos->emitir_a_la_ventana(evento_cierre_pedido, etiqueta, "null");
      });
}

void entregar_a_la_pagina(RegistroDeVentana& ventana, std::string_view documento,
                          const Json& evento) {
  if (ventana.vista == nullptr || ventana.liberada)
    return;
  // Both go in as JSON string literals, which are JavaScript string literals too; the event
  // stays text all the way to the page, so no key of it is ever read as code or as syntax.
  std::string guion = "__velmor_entregar(";
  guion += Json::texto(documento).serializar();
  guion += ',';
  guion += Json::texto(evento.serializar()).serializar();
  guion += ");";
  webkit_web_view_evaluate_javascript(ventana.vista, guion.c_str(),
                                      static_cast<gssize>(guion.size()), mundo_de_scripts_propio,
                                      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace velmor::shell
