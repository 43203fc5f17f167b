#include "shell/puente.hpp"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "config/ajustes.hpp"
#include "shell/mundo.hpp"
#include "shell/nucleo.hpp"
#include "url/url.hpp"

namespace velmor::shell {
namespace {

const std::string mensaje_de_tamano =
    "the call is larger than " + std::to_string(tamano_maximo_de_llamada) + " bytes";

// The page's entry, in the page's own world of every frame. It keeps its own references to
// the few built-ins it uses, taken before any page script runs, so that a page which replaces
// them later still gets its answers. Nothing here is trusted by the shell: a page may replace
// the function itself or send the events by hand, and gains nothing by it.
constexpr const char* guion_de_la_pagina = R"JS((() => {
  'use strict';
  const ventana = window;
  const despachar = EventTarget.prototype.dispatchEvent;
  const escuchar = EventTarget.prototype.addEventListener;
  const Evento = CustomEvent;
  const Promesa = Promise;
  const Fallo = Error;
  const aTexto = JSON.stringify;
  const deTexto = JSON.parse;
  const pendientes = new Map();
  const tomar = Map.prototype.get;
  const guardar = Map.prototype.set;
  const quitar = Map.prototype.delete;
  const buscar = RegExp.prototype.exec;
  const aNumero = Number;
  // The shell writes the call's number first in every answer.
  const cabeza = /^\{"id":([1-9][0-9]{0,14})[,}]/;
  let siguiente = 0;
  const invocar = function (comando, argumentos) {
    return new Promesa((resolver, rechazar) => {
      const id = ++siguiente;
      let texto;
      try {
        texto = aTexto({ id, cmd: comando, args: argumentos === undefined ? {} : argumentos });
      } catch (e) {
        rechazar(new Fallo('the call cannot be sent: its arguments are not JSON (' + e.message + ')'));
        return;
      }
      guardar.call(pendientes, id, { resolver, rechazar });
      despachar.call(ventana, new Evento('velmor:llamada', { detail: texto }));
    });
  };
  escuchar.call(ventana, 'velmor:respuesta', (evento) => {
    const texto = evento.detail;
    if (typeof texto !== 'string') return;
    let respuesta;
    try {
      respuesta = deTexto(texto);
    } catch (e) {
      // An answer that cannot be read still settles its call, as a rejection.
      const numero = buscar.call(cabeza, texto);
      if (numero === null) return;
      respuesta = { id: aNumero(numero[1]), ok: false,
                    error: 'the answer cannot be read: ' + e.message };
    }
    if (respuesta === null || typeof respuesta !== 'object') return;
    const pendiente = tomar.call(pendientes, respuesta.id);
    if (pendiente === undefined) return;
    quitar.call(pendientes, respuesta.id);
    if (respuesta.ok === true) pendiente.resolver(respuesta.valor);
    else pendiente.rechazar(new Fallo(String(respuesta.error)));
  });
  Object.defineProperty(ventana, '__velmor_invocar',
                        { value: invocar, writable: true, configurable: true, enumerable: false });
})();)JS";

// window.print of every page in the main frame becomes a call of the web view's print
// command, which no page is granted: the promise it returns is rejected.
constexpr const char* guion_de_impresion = R"JS((() => {
  'use strict';
  const invocar = window.__velmor_invocar;
  window.print = function print() { return invocar('plugin:webview|print', {}); };
})();)JS";

// The shell's own world, in every frame. `self.origin` and `location` here are this world's
// own objects, which page scripts cannot redefine; the message handler exists only here. The
// call's number is read from the head of the text so that it can be answered; everything
// else is read by the shell.
constexpr const char* plantilla_del_mundo_propio = R"JS((() => {
  'use strict';
  const canal = window.webkit.messageHandlers.puente;
  const limite = @LIMITE@;
  const mensajeDeTamano = @TAMANO@;
  const origenPrivado = @ORIGEN@;
  const comandoDelCanal = @CANAL@;
  const azar = new Uint8Array(16);
  crypto.getRandomValues(azar);
  const documento = Array.from(azar, (b) => b.toString(16).padStart(2, '0')).join('');
  const principal = window === window.top;
  const responder = (texto) =>
    window.dispatchEvent(new CustomEvent('velmor:respuesta', { detail: texto }));
  const rechazar = (id, mensaje) => responder(JSON.stringify({ id, ok: false, error: mensaje }));
  // The main frame's document makes itself known before any page script runs, so that the shell
  // can tell its calls from those of the document it replaced, and knows whether the window
  // shows a page of the private origin. A document the back-forward cache brings back runs no
  // script again: it makes itself known anew when it is shown. The listener is the first on
  // the window and captures, so no page listener runs before it.
  const anunciar = () => canal.postMessage({ anuncio: true, origen: self.origin,
                                             direccion: location.href, principal, documento })
    .catch(() => {});
  if (principal) {
    anunciar();
    window.addEventListener('pageshow', (evento) => { if (evento.persisted) anunciar(); }, true);
  }
  window.addEventListener('velmor:llamada', (evento) => {
    const texto = evento.detail;
    if (typeof texto !== 'string') return;
    const cabeza = /^\{"id":([1-9][0-9]{0,14})[,}]/.exec(texto.slice(0, 32));
    if (cabeza === null) return;
    const id = Number(cabeza[1]);
    if (texto.length > limite) { rechazar(id, mensajeDeTamano); return; }
    const datos = { origen: self.origin, direccion: location.href, principal, documento };
    if (self.origin === origenPrivado) {
      datos.mensaje = texto;
    } else {
      // A frame outside the private origin can reach the channel command and nothing else, so
      // the text of any other call stays here and only its name crosses to the shell, which
      // decides on it: a page sending megabytes of calls costs the shell nothing to refuse. The
      // name is read off the head of the text as the page's entry writes it, or else parsed.
      let nombre = /^\{"id":[1-9][0-9]{0,14},"cmd":"([^"\\]{0,256})"[,}]/.exec(texto);
      if (nombre !== null) {
        datos.comando = nombre[1];
      } else {
        try {
          const leida = JSON.parse(texto);
          datos.comando = leida !== null && typeof leida.cmd === 'string' ? leida.cmd : null;
        } catch (e) {
          datos.ilegible = true;
        }
      }
      if (datos.comando === comandoDelCanal) {
        delete datos.comando;
        datos.mensaje = texto;
      }
    }
    canal.postMessage(datos)
      .then((valor) => {
        if (typeof valor !== 'string') { rechazar(id, 'the window is closing'); return; }
        responder('{"id":' + id + ',"ok":true,"valor":' + valor + '}');
      }, (error) => rechazar(id, String(error && error.message)));
  });
  Object.defineProperty(globalThis, '__velmor_entregar', { value: (para, texto) => {
    if (para !== documento || typeof texto !== 'string') return;
    window.dispatchEvent(new CustomEvent('velmor:evento', { detail: texto }));
  } });
})();)JS";

std::string reemplazar(std::string texto, std::string_view marca, std::string_view valor) {
  const auto donde = texto.find(marca);
  if (donde != std::string::npos)
    texto.replace(donde, marca.size(), valor);
  return texto;
}

const std::string& guion_del_mundo_propio() {
  static const std::string guion = [] {
    std::string texto = plantilla_del_mundo_propio;
    const std::pair<std::string_view, std::string> valores[] = {
        {"@LIMITE@", std::to_string(tamano_maximo_de_llamada)},
        {"@TAMANO@", Json::texto(mensaje_de_tamano).serializar()},
        {"@ORIGEN@", Json::texto(config::origen_privado).serializar()},
        {"@CANAL@", Json::texto(config::comando_de_datos_del_canal).serializar()},
    };
    for (const auto& [marca, valor] : valores)
      texto = reemplazar(std::move(texto), marca, valor);
    return texto;
  }();
  return guion;
}

bool es_direccion_privada(std::string_view direccion) {
  const auto url = url::parse(direccion);
  return url && url->scheme() == config::esquema_privado && url->hostname() == "localhost" &&
         url->port().empty();
}

void anadir_guion(WebKitUserContentManager* contenido, const char* texto,
                  WebKitUserContentInjectedFrames marcos, const char* mundo) {
  WebKitUserScript* guion =
      mundo == nullptr
          ? webkit_user_script_new(texto, marcos, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                   nullptr, nullptr)
          : webkit_user_script_new_for_world(texto, marcos,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, mundo,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(contenido, guion);
  webkit_user_script_unref(guion);
}

// A property of the message as text; the shell's world always sends strings and booleans. The
// text is taken whole, with any U+0000 in it, which the readers then refuse: read as a C
// string it would end there, and the shell would read less than the page sent.
std::optional<std::string> propiedad_de_texto(JSCValue* objeto, const char* nombre) {
  JSCValue* valor = jsc_value_object_get_property(objeto, nombre);
  std::optional<std::string> texto;
  if (valor != nullptr && jsc_value_is_string(valor)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(valor);
    if (bytes != nullptr) {
      gsize largo = 0;
      const auto* datos = static_cast<const char*>(g_bytes_get_data(bytes, &largo));
      texto = std::string(datos == nullptr ? "" : datos, largo);
      g_bytes_unref(bytes);
    }
  }
  if (valor != nullptr)
    g_object_unref(valor);
  return texto;
}

bool propiedad_booleana(JSCValue* objeto, const char* nombre) {
  JSCValue* valor = jsc_value_object_get_property(objeto, nombre);
  const bool resultado =
      valor != nullptr && jsc_value_is_boolean(valor) && jsc_value_to_boolean(valor);
  if (valor != nullptr)
    g_object_unref(valor);
  return resultado;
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
    JSCValue* texto = jsc_value_new_string(jsc_value_get_context(valor), resultado->c_str());
    webkit_script_message_reply_return_value(respuesta, texto);
    g_object_unref(texto);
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

  auto mensaje = leer_mensaje(datos.mensaje);
  if (!mensaje)
    return unexpected(mensaje.error());
  const std::string& nombre = mensaje->comando;
  const auto decision = decidir(nombre);
  if (const auto* rechazo = std::get_if<config::Rechazo>(&decision))
    return unexpected(rechazo->mensaje());
  const auto& pasar = std::get<config::PasarALaFacultad>(decision);
  Facultad* facultad = nucleo.facultad(pasar.facultad);
  ContextoDeLlamada llamada{nucleo, ventana, nombre, origen, datos.principal, datos.documento};
  auto resultado = facultad->invocar(pasar.comando, mensaje->argumentos, llamada);
  if (!resultado)
    return unexpected(resultado.error());
  return resultado->serializar();
}

void instalar_puente(Nucleo& /*nucleo*/, RegistroDeVentana& ventana) {
  WebKitUserContentManager* contenido = ventana.contenido.get();
  webkit_user_content_manager_register_script_message_handler_with_reply(
      contenido, canal_del_puente, mundo_de_scripts_propio);
  const std::string senal = std::string("script-message-with-reply-received::") + canal_del_puente;
  ventana.conexiones.push_back(conectar(contenido, senal.c_str(), al_recibir_llamada, &ventana));

  anadir_guion(contenido, guion_de_la_pagina, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
  anadir_guion(contenido, guion_de_impresion, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  anadir_guion(contenido, guion_del_mundo_propio().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
               mundo_de_scripts_propio);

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
