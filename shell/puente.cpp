#include "shell/puente.hpp"

#include <algorithm>
#include <any>
#include <cmath>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "config/ajustes.hpp"
#include "shell/guiones_de_las_paginas.hpp"
#include "shell/mundo.hpp"
#include "shell/nucleo.hpp"
#include "shell/trabajo_aparte.hpp"
#include "url/url.hpp"

namespace velmor::shell {
namespace {

const std::string mensaje_de_tamano =
    "the call is larger than " + std::to_string(tamano_maximo_de_llamada) + " bytes";
const std::string mensaje_de_tamano_del_canal =
    "the call of " + std::string(config::comando_de_datos_del_canal) + " is larger than " +
    std::to_string(tamano_maximo_de_llamada_al_canal) + " bytes";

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
        {"limiteDelCanal",
         Json::entero(static_cast<std::int64_t>(tamano_maximo_de_llamada_al_canal))},
        {"largoDeNombre",
         Json::entero(static_cast<std::int64_t>(config::largo_maximo_de_nombre + 1))},
        {"largoDeDireccion", Json::entero(static_cast<std::int64_t>(largo_maximo_de_direccion))},
        {"enCamino", Json::entero(static_cast<std::int64_t>(bytes_en_camino_por_marco))},
        {"llamadasEnCamino", Json::entero(static_cast<std::int64_t>(llamadas_en_camino_por_marco))},
        {"eventoDeOlvido", Json::texto(evento_de_olvido)},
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

// A document's token is 32 hexadecimal digits.
constexpr std::size_t largo_maximo_de_documento = 64;

// The engine's own view of a message's strings. Converting a string to UTF-8 costs the main
// loop about ten milliseconds a megabyte, so a string's length is asked of the engine first,
// which knows it without converting anything, and so is whether it holds a lone surrogate half,
// which the conversion would silently end the text at. A long string is then converted a part
// at a time (convertir_por_partes). The two small functions live in the message's own context.
JSCValue* funcion_del_contexto(JSCContext* contexto, const char* nombre, const char* codigo) {
  auto* funcion = static_cast<JSCValue*>(g_object_get_data(G_OBJECT(contexto), nombre));
  if (funcion == nullptr) {
    funcion = jsc_context_evaluate(contexto, codigo, -1);
    g_object_set_data_full(G_OBJECT(contexto), nombre, funcion, g_object_unref);
  }
  return funcion;
}

struct Medida {
  std::size_t largo = 0;              // in UTF-16 units
  std::optional<std::size_t> suelta;  // where a lone surrogate half is
};

std::optional<Medida> medir(JSCValue* texto) {
  if (texto == nullptr || !jsc_value_is_string(texto))
    return std::nullopt;
  JSCValue* funcion =
      funcion_del_contexto(jsc_value_get_context(texto), "velmor-medir",
                           "(s) => s.isWellFormed() ? s.length : -1 - s.search(/\\p{Cs}/u)");
  g_autoptr(JSCValue) medida = jsc_value_function_call(funcion, JSC_TYPE_VALUE, texto, G_TYPE_NONE);
  if (medida == nullptr || !jsc_value_is_number(medida))
    return std::nullopt;
  const double valor = jsc_value_to_double(medida);
  if (!std::isfinite(valor))
    return std::nullopt;
  if (valor < 0)
    return Medida{0, static_cast<std::size_t>(-1 - valor)};
  return Medida{static_cast<std::size_t>(valor), std::nullopt};
}

// The units [desde, desde + cuantos) of a well-formed string, one fewer when that would split a
// surrogate pair, as UTF-8; `desde` moves past them.
std::string convertir_parte(JSCValue* texto, std::size_t& desde, std::size_t cuantos) {
  JSCValue* funcion =
      funcion_del_contexto(jsc_value_get_context(texto), "velmor-parte",
                           "(s, a, n) => { let b = Math.min(s.length, a + n);"
                           " if (b < s.length && (s.charCodeAt(b - 1) & 0xfc00) === 0xd800) b--;"
                           " return s.slice(a, b); }");
  g_autoptr(JSCValue) parte = jsc_value_function_call(funcion, JSC_TYPE_VALUE, texto, G_TYPE_DOUBLE,
                                                      static_cast<double>(desde), G_TYPE_DOUBLE,
                                                      static_cast<double>(cuantos), G_TYPE_NONE);
  const auto medida = medir(parte);
  if (!medida || medida->largo == 0) {
    desde = SIZE_MAX;  // nothing more can be read
    return {};
  }
  desde += medida->largo;
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(parte);
  gsize largo = 0;
  const auto* datos = static_cast<const char*>(g_bytes_get_data(bytes, &largo));
  return std::string(datos == nullptr ? "" : datos, largo);
}

// A text of the message, whole, when it is a string of at most `maximo` units without a lone
// surrogate half: anything else is nothing, and nothing of it is converted.
std::optional<std::string> propiedad_de_texto(JSCValue* objeto, const char* nombre,
                                              std::size_t maximo) {
  g_autoptr(JSCValue) valor = jsc_value_object_get_property(objeto, nombre);
  const auto medida = medir(valor);
  if (!medida || medida->suelta || medida->largo > maximo)
    return std::nullopt;
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(valor);
  gsize largo = 0;
  const auto* datos = static_cast<const char*>(g_bytes_get_data(bytes, &largo));
  return std::string(datos == nullptr ? "" : datos, largo);
}

bool propiedad_booleana(JSCValue* objeto, const char* nombre) {
  g_autoptr(JSCValue) valor = jsc_value_object_get_property(objeto, nombre);
  return valor != nullptr && jsc_value_is_boolean(valor) && jsc_value_to_boolean(valor);
}

std::optional<double> propiedad_numerica(JSCValue* objeto, const char* nombre) {
  g_autoptr(JSCValue) valor = jsc_value_object_get_property(objeto, nombre);
  if (valor == nullptr || !jsc_value_is_number(valor))
    return std::nullopt;
  return jsc_value_to_double(valor);
}

void anunciar_documento(RegistroDeVentana& ventana, const std::string& documento,
                        const config::Origen& origen);

// ---------------------------------------------------------------------------------------------
// Answers. An answer is the JSON text of the call's value; a refusal is an object whose
// "rechazo" is the message, made from its bytes, so that a message that holds U+0000 (a page's
// command name may) reaches the page whole; WebKit's own error reply takes a C string, which
// would end there. A long answer goes in slices (Troceada).

void devolver_texto(JSCContext* contexto, WebKitScriptMessageReply* respuesta,
                    std::string_view texto) {
  g_autoptr(GBytes) bytes = g_bytes_new(texto.data(), texto.size());
  g_autoptr(JSCValue) valor = jsc_value_new_string_from_bytes(contexto, bytes);
  webkit_script_message_reply_return_value(respuesta, valor);
}

void devolver_rechazo(JSCContext* contexto, WebKitScriptMessageReply* respuesta,
                      std::string_view mensaje) {
  g_autoptr(GBytes) bytes = g_bytes_new(mensaje.data(), mensaje.size());
  g_autoptr(JSCValue) texto = jsc_value_new_string_from_bytes(contexto, bytes);
  g_autoptr(JSCValue) objeto = jsc_value_new_object(contexto, nullptr, nullptr);
  jsc_value_object_set_property(objeto, "rechazo", texto);
  webkit_script_message_reply_return_value(respuesta, objeto);
}

// One call as it waits for its turn and runs. It holds the reply until it is answered.
struct LlamadaEnCurso {
  std::string origen;
  std::string direccion;
  std::string documento;
  bool principal = false;
  Contenido contenido = Contenido::texto;
  std::string mensaje;
  std::string comando;
  // A long text still in the engine, and its length in UTF-16 units: converted a part at a
  // time once the call's turn comes (its head first, for the checks that need no more).
  Ref<JSCValue> por_convertir;
  std::size_t largo = 0;
  Ref<JSCContext> contexto;
  WebKitScriptMessageReply* respuesta = nullptr;
  std::uint64_t generacion = 0;  // of the window's documents, when the call started
  bool terminada = false;        // the window's next call may start

  LlamadaEnCurso() = default;
  LlamadaEnCurso(const LlamadaEnCurso&) = delete;
  LlamadaEnCurso& operator=(const LlamadaEnCurso&) = delete;
  ~LlamadaEnCurso() {
    if (respuesta != nullptr)
      webkit_script_message_reply_unref(respuesta);
  }

  DatosDeLlamada datos() const {
    return DatosDeLlamada{origen,  direccion, documento, principal,
                          mensaje, contenido, comando,   largo};
  }
  void responder(const expected<std::string, Error>& resultado) {
    if (respuesta == nullptr)
      return;
    if (resultado)
      devolver_texto(contexto.get(), respuesta, *resultado);
    else
      devolver_rechazo(contexto.get(), respuesta, resultado.error().mensaje);
    webkit_script_message_reply_unref(std::exchange(respuesta, nullptr));
  }
};

using Llamada = std::shared_ptr<LlamadaEnCurso>;

// A long answer, fetched by the shell's world slice by slice. Slices end on whole characters.
struct Troceada {
  std::string documento;
  std::string texto;
  std::vector<std::size_t> cortes;  // slice i is [cortes[i], cortes[i + 1])
};

// The long answers a window keeps until they are fetched hold at most this many bytes; past it
// the oldest goes, and its fetch is refused.
constexpr std::size_t bytes_de_respuestas_por_recoger = std::size_t{256} * 1024 * 1024;

}  // namespace

// The bridge's state in one window: its calls run one at a time, in the order they came, and
// while one is being read or converted, or is on a worker thread, the next waits.
struct EstadoDelPuente {
  RegistroDeVentana* ventana = nullptr;
  std::deque<Llamada> cola;
  bool avanzando = false;
  Llamada en_curso;
  // Counts the documents the main frame has shown: a call's work that comes back under another
  // count belongs to a page that is gone.
  std::uint64_t generacion = 0;
  std::map<std::uint64_t, Troceada> troceadas;  // by key, oldest first
  std::size_t bytes_troceados = 0;
  std::uint64_t siguiente_clave = 1;
};

namespace {

void avanzar(EstadoDelPuente& estado);

// Ends the call's turn, once.
void terminar(EstadoDelPuente& estado, LlamadaEnCurso& llamada) {
  if (llamada.terminada)
    return;
  llamada.terminada = true;
  if (estado.en_curso.get() == &llamada)
    estado.en_curso.reset();
  avanzar(estado);
}

void responder_y_terminar(EstadoDelPuente& estado, const Llamada& llamada,
                          const expected<std::string, Error>& resultado) {
  llamada->responder(resultado);
  terminar(estado, *llamada);
}

std::vector<std::size_t> cortes_de(std::string_view texto) {
  std::vector<std::size_t> cortes{0};
  while (cortes.back() < texto.size()) {
    std::size_t corte = std::min(texto.size(), cortes.back() + tamano_de_trozo);
    // Back to the start of a UTF-8 character: continuation bytes are 10xxxxxx.
    while (corte < texto.size() && corte > cortes.back() + 1 &&
           (static_cast<unsigned char>(texto[corte]) & 0xC0) == 0x80) {
      --corte;
    }
    cortes.push_back(corte);
  }
  return cortes;
}

void quitar_troceada(EstadoDelPuente& estado, std::map<std::uint64_t, Troceada>::iterator it) {
  estado.bytes_troceados -= it->second.texto.size();
  estado.troceadas.erase(it);
}

// Answers the call; a long answer is kept and the page is told how many slices to fetch.
void entregar_respuesta(EstadoDelPuente& estado, const Llamada& llamada,
                        expected<std::string, Error> resultado) {
  if (!resultado || resultado->size() <= tamano_de_trozo || llamada->respuesta == nullptr) {
    responder_y_terminar(estado, llamada, resultado);
    return;
  }
  const std::uint64_t clave = estado.siguiente_clave++;
  Troceada troceada{llamada->documento, std::move(*resultado), {}};
  troceada.cortes = cortes_de(troceada.texto);
  const std::size_t trozos = troceada.cortes.size() - 1;
  estado.bytes_troceados += troceada.texto.size();
  estado.troceadas.emplace(clave, std::move(troceada));
  while (estado.bytes_troceados > bytes_de_respuestas_por_recoger && estado.troceadas.size() > 1)
    quitar_troceada(estado, estado.troceadas.begin());
  JSCContext* contexto = llamada->contexto.get();
  g_autoptr(JSCValue) aviso = jsc_value_new_object(contexto, nullptr, nullptr);
  g_autoptr(JSCValue) numero_de_trozos =
      jsc_value_new_number(contexto, static_cast<double>(trozos));
  g_autoptr(JSCValue) numero_de_clave = jsc_value_new_number(contexto, static_cast<double>(clave));
  jsc_value_object_set_property(aviso, "trozos", numero_de_trozos);
  jsc_value_object_set_property(aviso, "clave", numero_de_clave);
  webkit_script_message_reply_return_value(llamada->respuesta, aviso);
  webkit_script_message_reply_unref(std::exchange(llamada->respuesta, nullptr));
  terminar(estado, *llamada);
}

// One slice of a long answer; the answer goes once its last slice has been fetched.
void entregar_trozo(EstadoDelPuente& estado, JSCContext* contexto,
                    WebKitScriptMessageReply* respuesta, double clave, double indice,
                    std::string_view documento) {
  const auto it = clave >= 1 && clave < static_cast<double>(estado.siguiente_clave)
                      ? estado.troceadas.find(static_cast<std::uint64_t>(clave))
                      : estado.troceadas.end();
  const std::size_t trozos = it != estado.troceadas.end() ? it->second.cortes.size() - 1 : 0;
  if (it == estado.troceadas.end() || documento != it->second.documento || !(indice >= 0) ||
      indice >= static_cast<double>(trozos) || std::trunc(indice) != indice) {
    devolver_rechazo(contexto, respuesta, "this part of the answer is no longer kept");
    return;
  }
  const auto i = static_cast<std::size_t>(indice);
  const Troceada& troceada = it->second;
  devolver_texto(contexto, respuesta,
                 std::string_view(troceada.texto)
                     .substr(troceada.cortes[i], troceada.cortes[i + 1] - troceada.cortes[i]));
  if (i + 1 == trozos)
    quitar_troceada(estado, it);
}

// Whether the work of a call that went to a worker thread may still touch the window.
std::optional<std::string> ya_no_esta(const EstadoDelPuente& estado,
                                      const LlamadaEnCurso& llamada) {
  if (estado.generacion != llamada.generacion ||
      (llamada.principal && llamada.documento != estado.ventana->documento_principal)) {
    return std::string("the page that made this call is no longer shown");
  }
  return std::nullopt;
}

// Runs `paso` for a call; whatever it throws becomes the call's rejection, and its turn ends.
template <class Paso>
void a_salvo(EstadoDelPuente& estado, const Llamada& llamada, Paso&& paso) {
  try {
    paso();
  } catch (const std::exception& e) {
    responder_y_terminar(estado, llamada,
                         unexpected(std::string("the call failed inside the shell: ") + e.what()));
  } catch (...) {
    responder_y_terminar(estado, llamada,
                         unexpected(std::string("the call failed inside the shell")));
  }
}

// The call once its text has been read: the capability check on its name, then the facility,
// whose long part, if it has one, runs on a worker thread.
void ejecutar(EstadoDelPuente& estado, const Llamada& llamada, const MensajeDelPuente& mensaje) {
  RegistroDeVentana& ventana = *estado.ventana;
  Nucleo& nucleo = *ventana.nucleo;
  const DatosDeLlamada datos = llamada->datos();
  const config::DecisionDeLlamada decision = decidir(nucleo, ventana, datos, mensaje.comando);
  if (const auto* rechazo = std::get_if<config::Rechazo>(&decision)) {
    responder_y_terminar(estado, llamada, unexpected(rechazo->mensaje()));
    return;
  }
  const auto& pasar = std::get<config::PasarALaFacultad>(decision);
  Facultad* facultad = nucleo.facultad(pasar.facultad);
  ContextoDeLlamada contexto{nucleo,          ventana,
                             mensaje.comando, clasificar_en_la_ventana(ventana, datos),
                             datos.principal, datos.documento};
  auto resultado = facultad->invocar(pasar.comando, mensaje.argumentos, contexto);
  if (!resultado) {
    responder_y_terminar(estado, llamada, unexpected(std::move(resultado).error()));
    return;
  }
  if (!contexto.aparte) {
    entregar_respuesta(estado, llamada, resultado->serializar());
    return;
  }
  auto trabajo = std::make_shared<TrabajoAparte>(std::move(*contexto.aparte));
  auto hecho = std::make_shared<expected<std::any, Error>>(
      unexpected(std::string("the call failed inside the shell")));
  std::weak_ptr<EstadoDelPuente> vivo = ventana.puente;
  en_otro_hilo([trabajo, hecho] { *hecho = trabajo->aparte(); },
               [vivo, llamada, trabajo, hecho] {
                 const auto estado = vivo.lock();
                 if (!estado)
                   return;
                 a_salvo(*estado, llamada, [&] {
                   if (auto fuera = ya_no_esta(*estado, *llamada)) {
                     responder_y_terminar(*estado, llamada, unexpected(std::move(*fuera)));
                   } else if (!*hecho) {
                     responder_y_terminar(*estado, llamada, unexpected(std::move(*hecho).error()));
                   } else {
                     entregar_respuesta(*estado, llamada, trabajo->al_volver(std::move(**hecho)));
                   }
                 });
               });
}

// The call's text once it is whole: read here when it is short, else on a worker thread.
void leer(EstadoDelPuente& estado, const Llamada& llamada) {
  if (llamada->mensaje.size() <= tamano_leido_en_el_bucle) {
    auto mensaje = leer_mensaje(llamada->mensaje);
    if (!mensaje) {
      responder_y_terminar(estado, llamada, unexpected(std::move(mensaje).error()));
      return;
    }
    ejecutar(estado, llamada, *mensaje);
    return;
  }
  auto leido = std::make_shared<expected<MensajeDelPuente, Error>>(
      unexpected(std::string("the call could not be read")));
  std::weak_ptr<EstadoDelPuente> vivo = estado.ventana->puente;
  en_otro_hilo([llamada, leido] { *leido = leer_mensaje(llamada->mensaje); },
               [vivo, llamada, leido] {
                 const auto estado = vivo.lock();
                 if (!estado)
                   return;
                 a_salvo(*estado, llamada, [&] {
                   std::string().swap(llamada->mensaje);  // read: no longer needed
                   if (auto fuera = ya_no_esta(*estado, *llamada)) {
                     responder_y_terminar(*estado, llamada, unexpected(std::move(*fuera)));
                   } else if (!*leido) {
                     responder_y_terminar(*estado, llamada, unexpected(std::move(*leido).error()));
                   } else {
                     ejecutar(*estado, llamada, **leido);
                   }
                 });
               });
}

// How much of a long text one turn of the main loop converts, and in what parts.
constexpr gint64 conversion_por_vuelta_us = 3000;
constexpr std::size_t parte_convertida = std::size_t{64} * 1024;

struct Conversion {
  std::weak_ptr<EstadoDelPuente> vivo;
  Llamada llamada;
  std::size_t desde = 0;
};

gboolean convertir_por_partes(gpointer datos) {
  auto* conversion = static_cast<Conversion*>(datos);
  const auto estado = conversion->vivo.lock();
  if (!estado)
    return G_SOURCE_REMOVE;
  const Llamada& llamada = conversion->llamada;
  bool seguir = true;
  a_salvo(*estado, llamada, [&] {
    const gint64 hasta = g_get_monotonic_time() + conversion_por_vuelta_us;
    while (conversion->desde < llamada->largo && g_get_monotonic_time() < hasta) {
      llamada->mensaje +=
          convertir_parte(llamada->por_convertir.get(), conversion->desde, parte_convertida);
    }
    if (conversion->desde < llamada->largo)
      return;
    seguir = false;
    llamada->por_convertir.reset();
    if (auto fuera = ya_no_esta(*estado, *llamada)) {
      responder_y_terminar(*estado, llamada, unexpected(std::move(*fuera)));
      return;
    }
    leer(*estado, llamada);
  });
  return seguir && !llamada->terminada ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// Runs one call from its start: what needs no more than the text's head, then the rest of the
// text, converted a part at a time over several turns of the main loop when it is long, then
// its reading.
void empezar(EstadoDelPuente& estado, const Llamada& llamada) {
  RegistroDeVentana& ventana = *estado.ventana;
  // A call that waited while the main frame went on to another document belongs to a page
  // that is gone, whichever of its frames made it.
  if (auto fuera = ya_no_esta(estado, *llamada)) {
    responder_y_terminar(estado, llamada, unexpected(std::move(*fuera)));
    return;
  }
  std::size_t desde = 0;
  if (llamada->por_convertir) {
    llamada->mensaje =
        convertir_parte(llamada->por_convertir.get(), desde, largo_de_la_cabeza_de_una_llamada);
  }
  if (auto previo = comprobar_antes_de_leer(*ventana.nucleo, ventana, llamada->datos()); !previo) {
    responder_y_terminar(estado, llamada, unexpected(std::move(previo).error()));
    return;
  }
  if (!llamada->por_convertir) {
    leer(estado, llamada);
    return;
  }
  g_idle_add_full(G_PRIORITY_DEFAULT, convertir_por_partes,
                  new Conversion{ventana.puente, llamada, desde},
                  [](gpointer datos) { delete static_cast<Conversion*>(datos); });
}

void avanzar(EstadoDelPuente& estado) {
  // A call that ends at once ends inside this loop, which then takes the next.
  if (estado.avanzando)
    return;
  estado.avanzando = true;
  while (!estado.en_curso && !estado.cola.empty()) {
    Llamada llamada = std::move(estado.cola.front());
    estado.cola.pop_front();
    estado.en_curso = llamada;
    a_salvo(estado, llamada, [&] { empezar(estado, llamada); });
  }
  estado.avanzando = false;
}

// The document changed: what was under way for the old one answers no more, and a long answer
// still being fetched is dropped.
void olvidar_llamadas(EstadoDelPuente& estado) {
  ++estado.generacion;
  estado.troceadas.clear();
  estado.bytes_troceados = 0;
}

gboolean al_recibir_llamada(WebKitUserContentManager* /*contenido*/, JSCValue* valor,
                            WebKitScriptMessageReply* respuesta, gpointer datos) {
  auto* ventana = static_cast<RegistroDeVentana*>(datos);
  JSCContext* contexto = jsc_value_get_context(valor);
  // Nothing may unwind into WebKit: any failure becomes the call's rejection.
  try {
    if (valor == nullptr || !jsc_value_is_object(valor) || !ventana->puente) {
      devolver_rechazo(contexto, respuesta, "malformed bridge message");
      return TRUE;
    }
    EstadoDelPuente& estado = *ventana->puente;
    auto documento = propiedad_de_texto(valor, "documento", largo_maximo_de_documento);
    if (const auto clave = propiedad_numerica(valor, "trozo"); clave && documento) {
      entregar_trozo(estado, contexto, respuesta, *clave,
                     propiedad_numerica(valor, "indice").value_or(-1), *documento);
      return TRUE;
    }
    auto origen = propiedad_de_texto(valor, "origen", largo_maximo_de_direccion);
    auto direccion = propiedad_de_texto(valor, "direccion", largo_maximo_de_direccion);
    if (!origen || !direccion || !documento) {
      devolver_rechazo(contexto, respuesta, "malformed bridge message");
      return TRUE;
    }
    if (propiedad_booleana(valor, "anuncio")) {
      if (propiedad_booleana(valor, "principal"))
        anunciar_documento(*ventana, *documento, clasificar_llamada(*origen, *direccion));
      devolver_texto(contexto, respuesta, "null");
      return TRUE;
    }
    auto llamada = std::make_shared<LlamadaEnCurso>();
    llamada->origen = std::move(*origen);
    llamada->direccion = std::move(*direccion);
    llamada->documento = std::move(*documento);
    llamada->principal = propiedad_booleana(valor, "principal");
    g_autoptr(JSCValue) mensaje = jsc_value_object_get_property(valor, "mensaje");
    if (const auto medida = medir(mensaje)) {
      // The largest text that may come: a longer one is refused before a byte of it is
      // converted. A frame outside the private origin may send the channel command alone.
      const bool local = llamada->origen == config::origen_privado;
      if (medida->suelta) {
        devolver_rechazo(
            contexto, respuesta,
            "the call is not valid JSON: it holds a lone surrogate half at character " +
                std::to_string(*medida->suelta));
        return TRUE;
      }
      if (medida->largo > (local ? tamano_maximo_de_llamada : tamano_maximo_de_llamada_al_canal)) {
        devolver_rechazo(contexto, respuesta,
                         local ? mensaje_de_tamano : mensaje_de_tamano_del_canal);
        return TRUE;
      }
      llamada->contenido = Contenido::texto;
      llamada->largo = medida->largo;
      if (medida->largo <= tamano_leido_en_el_bucle)
        llamada->mensaje = *propiedad_de_texto(valor, "mensaje", tamano_leido_en_el_bucle);
      else
        llamada->por_convertir = Ref<JSCValue>::compartir(mensaje);
    } else if (auto comando =
                   propiedad_de_texto(valor, "comando", config::largo_maximo_de_nombre + 1)) {
      llamada->contenido = Contenido::nombre;
      llamada->comando = std::move(*comando);
    } else {
      llamada->contenido =
          propiedad_booleana(valor, "ilegible") ? Contenido::ilegible : Contenido::sin_nombre;
    }
    llamada->generacion = estado.generacion;
    llamada->contexto = Ref<JSCContext>::compartir(contexto);
    llamada->respuesta = webkit_script_message_reply_ref(respuesta);
    estado.cola.push_back(std::move(llamada));
    avanzar(estado);
  } catch (const std::exception& e) {
    devolver_rechazo(contexto, respuesta,
                     std::string("the call failed inside the shell: ") + e.what());
  } catch (...) {
    devolver_rechazo(contexto, respuesta, "the call failed inside the shell");
  }
  return TRUE;
}

gboolean al_pedir_impresion(WebKitWebView* /*vista*/, WebKitPrintOperation* /*operacion*/,
                            gpointer /*datos*/) {
  return TRUE;  // handled: nothing is ever printed
}

void olvidar_documento(RegistroDeVentana& ventana) {
  if (ventana.puente)
    olvidar_llamadas(*ventana.puente);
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

config::DecisionDeLlamada decidir(Nucleo& nucleo, const RegistroDeVentana& ventana,
                                  const DatosDeLlamada& datos, std::string_view nombre) {
  const auto& capacidades = nucleo.contexto().capacidades;
  if (!capacidades) {
    // Without a capability set nothing is granted.
    return config::Rechazo{config::MotivoDeRechazo::no_permitido, nombre};
  }
  // The window's web view carries the window's label: one web view per window.
  const std::string_view etiqueta = ventana.etiqueta;
  return capacidades->decidir_llamada(
      nombre, etiqueta, etiqueta, clasificar_en_la_ventana(ventana, datos),
      [&nucleo](std::string_view facultad) { return nucleo.facultad(facultad) != nullptr; });
}

expected<void, Error> comprobar_antes_de_leer(Nucleo& nucleo, const RegistroDeVentana& ventana,
                                              const DatosDeLlamada& datos) {
  if (std::max(datos.mensaje.size(), datos.largo) > tamano_maximo_de_llamada)
    return unexpected(mensaje_de_tamano);
  // A call of a main-frame document that has been replaced (its web process may deliver it
  // late) reaches nothing: its answer would have nobody to go to, and what it asked for
  // would outlive it.
  if (datos.principal && datos.documento != ventana.documento_principal) {
    return unexpected(std::string("the page that made this call is no longer shown"));
  }
  const auto rechazo_de = [&](std::string_view nombre) -> std::optional<std::string> {
    const auto decision = decidir(nucleo, ventana, datos, nombre);
    if (const auto* rechazo = std::get_if<config::Rechazo>(&decision))
      return rechazo->mensaje();
    return std::nullopt;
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
    case Contenido::nombre:
      if (auto rechazo = rechazo_de(datos.comando))
        return unexpected(std::move(*rechazo));
      return unexpected(std::string("the call's arguments did not reach the shell"));
  }

  // Whether a call passes depends on its name alone, so a call that is refused is refused
  // before the rest of a text that may be a megabyte long is read: a private frame inside a
  // remote page, or a local page calling what it is not granted.
  const auto nombre = leer_comando_sin_leer_el_resto(datos.mensaje);
  if (nombre) {
    if (auto rechazo = rechazo_de(*nombre))
      return unexpected(std::move(*rechazo));
  }
  // The channel command carries a number; from a frame outside the private origin nothing
  // else crosses at all, so none of its texts is long.
  const bool remota = clasificar_en_la_ventana(ventana, datos).tipo != config::TipoDeOrigen::local;
  if (std::max(datos.mensaje.size(), datos.largo) > tamano_maximo_de_llamada_al_canal &&
      (remota || nombre == config::comando_de_datos_del_canal)) {
    return unexpected(mensaje_de_tamano_del_canal);
  }
  return {};
}

void instalar_puente(Nucleo& nucleo, RegistroDeVentana& ventana) {
  ventana.puente = std::make_shared<EstadoDelPuente>();
  ventana.puente->ventana = &ventana;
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
                          const std::vector<std::string>& cabezas, const std::string& carga) {
  if (ventana.vista == nullptr || ventana.liberada || cabezas.empty())
    return;
  // All go in as JSON string literals, which are JavaScript string literals too; the event
  // stays text all the way to the page, so no key of it is ever read as code or as syntax.
  std::vector<Json> textos;
  textos.reserve(cabezas.size());
  for (const std::string& cabeza : cabezas)
    textos.push_back(Json::texto(cabeza));
  std::string guion = "__velmor_entregar(";
  guion += Json::texto(documento).serializar();
  guion += ',';
  guion += Json::lista(textos).serializar();
  guion += ',';
  guion += Json::texto(carga).serializar();
  guion += ");";
  webkit_web_view_evaluate_javascript(ventana.vista, guion.c_str(),
                                      static_cast<gssize>(guion.size()), mundo_de_scripts_propio,
                                      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace velmor::shell
