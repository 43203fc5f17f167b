// The event facility: pages subscribe to events by name and the shell, or another page, emits
// them. It is also the shell's DestinoDeEventos, through which the window's own events (a close
// request, a drag) reach the pages that listen.
//
//   listen {event, handler?: integer}  → the subscription's number; the page's main frame only
//   unlisten {event, eventId}          → null
//   emit {event, payload?}             → null; delivered to every subscriber in every window
//   emit_to {target, event, payload?}  → null; delivered to the subscribers of window `target`
//
// A delivery reaches the subscribing document as a DOM event "velmor:evento" on its window,
// whose detail is the JSON text {"event", "id", "handler", "payload"}. Subscriptions belong to
// the document that made them: they end when the window's main frame shows another document,
// so a page never receives what an earlier page asked for. A page that the back-forward cache
// brings back has lost them too, and is told so by the DOM event "velmor:olvido" (see
// shell/puente.hpp): it subscribes again.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "shell/facultades/argumentos.hpp"
#include "shell/facultades/estandar.hpp"
#include "shell/nucleo.hpp"
#include "shell/puente.hpp"

namespace velmor::shell {
namespace {

inline constexpr std::size_t largo_maximo_de_evento = 256;
inline constexpr std::size_t suscripciones_por_ventana = 1024;

// Letters, digits and "-", "/", ":", "_": enough for "velmor://close-requested" and for the
// names pages choose, and nothing that needs escaping anywhere.
bool nombre_de_evento_valido(std::string_view nombre) {
  if (nombre.empty() || nombre.size() > largo_maximo_de_evento)
    return false;
  return std::all_of(nombre.begin(), nombre.end(), [](char c) {
    return g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

struct Suscripcion {
  std::int64_t id;
  std::string evento;
  std::string ventana;
  std::string documento;
  Json manejador;  // the page's own number for its callback, handed back with each delivery
};

class FacultadDeEventos final : public Facultad, public DestinoDeEventos {
 public:
  std::string_view nombre() const override { return "event"; }
  expected<void, Error> iniciar(Nucleo& nucleo) override {
    nucleo_ = &nucleo;
    nucleo.poner_destino_de_eventos(this);
    return {};
  }
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override {
    return despachar<FacultadDeEventos>(*this, tabla, comando, argumentos, llamada);
  }
  void al_cambiar_de_documento(std::string_view etiqueta) override {
    std::erase_if(suscripciones_,
                  [etiqueta](const Suscripcion& s) { return s.ventana == etiqueta; });
  }

  bool hay_suscriptores(std::string_view evento, std::string_view etiqueta) const override {
    return std::any_of(suscripciones_.begin(), suscripciones_.end(), [&](const Suscripcion& s) {
      return s.evento == evento && s.ventana == etiqueta;
    });
  }

  void emitir_a_la_ventana(std::string_view evento, std::string_view etiqueta,
                           std::string carga_json) override {
    // The payload goes into a script, so it must be JSON and nothing else.
    auto carga = leer_json(carga_json);
    entregar(evento, etiqueta, carga ? *carga : Json::nulo());
  }

 private:
  static expected<std::string, Error> nombre_de(const Argumentos& args) {
    VELMOR_TOMAR(evento, args.texto("event"));
    if (!nombre_de_evento_valido(evento)) {
      return unexpected(args.error("event",
                                   "an event name of letters, digits, \"-\", \"/\", "
                                   "\":\" and \"_\" was expected"));
    }
    return evento;
  }

  ResultadoDeComando escuchar(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(evento, nombre_de(args));
    VELMOR_TOMAR(manejador, args.entero_opcional("handler", 0, INT32_MAX));
    if (!llamada.marco_principal) {
      return unexpected(std::string(llamada.comando) +
                        ": events are delivered to the window's main frame only");
    }
    const auto propias =
        std::count_if(suscripciones_.begin(), suscripciones_.end(),
                      [&](const Suscripcion& s) { return s.ventana == llamada.ventana.etiqueta; });
    if (static_cast<std::size_t>(propias) >= suscripciones_por_ventana) {
      return unexpected("too many subscriptions: at most " +
                        std::to_string(suscripciones_por_ventana) + " per window");
    }
    const std::int64_t id = siguiente_++;
    suscripciones_.push_back({id, std::move(evento), llamada.ventana.etiqueta,
                              std::string(llamada.documento),
                              manejador ? Json::entero(*manejador) : Json::nulo()});
    return Json::entero(id);
  }

  ResultadoDeComando dejar_de_escuchar(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(evento, nombre_de(args));
    VELMOR_TOMAR(id, args.entero("eventId", 1, INT64_MAX));
    const auto antes = suscripciones_.size();
    std::erase_if(suscripciones_, [&](const Suscripcion& s) {
      return s.id == id && s.evento == evento && s.ventana == llamada.ventana.etiqueta;
    });
    if (suscripciones_.size() == antes) {
      return unexpected("there is no subscription " + std::to_string(id) + " to " + evento);
    }
    return Json::nulo();
  }

  ResultadoDeComando emitir(const Argumentos& args, ContextoDeLlamada&) {
    VELMOR_TOMAR(evento, nombre_de(args));
    const Json carga = args.miembro("payload").value_or(Json::nulo());
    std::vector<std::string> ventanas;
    for (const auto& [etiqueta, registro] : nucleo_->ventanas())
      ventanas.push_back(etiqueta);
    for (const std::string& etiqueta : ventanas)
      entregar(evento, etiqueta, carga);
    return Json::nulo();
  }

  ResultadoDeComando emitir_a(const Argumentos& args, ContextoDeLlamada&) {
    VELMOR_TOMAR(evento, nombre_de(args));
    VELMOR_TOMAR(destino, args.texto("target"));
    const Json carga = args.miembro("payload").value_or(Json::nulo());
    entregar(evento, destino, carga);
    return Json::nulo();
  }

  // The payload is written once and crosses once for each document, however many of its
  // subscriptions want it: a megabyte for each of a thousand subscriptions would otherwise be a
  // gigabyte of scripts.
  void entregar(std::string_view evento, std::string_view etiqueta, const Json& carga) {
    RegistroDeVentana* ventana = nucleo_->ventana(etiqueta);
    if (ventana == nullptr)
      return;
    std::map<std::string, std::vector<std::string>> por_documento;
    for (const Suscripcion& s : suscripciones_) {
      if (s.evento != evento || s.ventana != etiqueta)
        continue;
      std::string cabeza = Json::objeto({{"event", Json::texto(evento)},
                                         {"id", Json::entero(s.id)},
                                         {"handler", s.manejador}})
                               .serializar();
      cabeza.pop_back();  // the closing brace: the page's world adds the payload before it
      por_documento[s.documento].push_back(std::move(cabeza));
    }
    if (por_documento.empty())
      return;
    const std::string texto_de_la_carga = carga.serializar();
    for (const auto& [documento, cabezas] : por_documento)
      entregar_a_la_pagina(*ventana, documento, cabezas, texto_de_la_carga);
  }

  static const TablaDeComandos<FacultadDeEventos, config::comandos::Event> tabla;

  Nucleo* nucleo_ = nullptr;
  std::vector<Suscripcion> suscripciones_;
  std::int64_t siguiente_ = 1;
};

using C = config::comandos::Event;
const TablaDeComandos<FacultadDeEventos, C> FacultadDeEventos::tabla = {{
    {C::listen, &FacultadDeEventos::escuchar},
    {C::unlisten, &FacultadDeEventos::dejar_de_escuchar},
    {C::emit, &FacultadDeEventos::emitir},
    {C::emit_to, &FacultadDeEventos::emitir_a},
}};

}  // namespace

std::unique_ptr<Facultad> crear_facultad_de_eventos() {
  return std::make_unique<FacultadDeEventos>();
}

}  // namespace velmor::shell
