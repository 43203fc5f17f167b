/*
 * Answers a request URL from a table of Brotli-compressed resources held in memory. The URL is
 * reduced to a path, the path is tried under several keys, and the first entry that decompresses
 * becomes the body. HTML bodies may also get nonces written into them, with a policy header built
 * from the same nonces, so body and header have to travel together. Failures come back as errors
 * and end as a plain-text response with status 500.
 */
#include "web/servir.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstdint>
#include <memory>

#include "config/ajustes.hpp"
#include "web/marcadores.hpp"
#include "web/texto.hpp"

namespace velmor::web {
namespace {

constexpr std::size_t tamano_de_bloque = 4096;

// Ties the decoder's release to the unique_ptr, so each early return in leer_recurso frees it.
struct LiberarDecodificador {
  void operator()(BrotliDecoderState* estado) const { BrotliDecoderDestroyInstance(estado); }
};

// Cuts at whichever of '?' and '#' comes first, so "/a.html?x=1#b" gives "/a.html"; with neither,
// std::min turns npos into the full length.
std::string_view cortar_consulta(std::string_view url) {
  return url.substr(0, std::min(url.find_first_of("?#"), url.size()));
}

// The policy header of one HTML file; the nonces go into `texto`.
expected<std::string, Error> politica_del_archivo(std::string& texto, std::string_view clave,
                                                  const Servidor& servidor, FuenteAleatoria& azar) {
  // Requires servidor.politica to be set, which buscar_recurso checks before calling.
  MapaDeDirectivas mapa = leer_politica(*servidor.politica);
  std::vector<std::string_view> de_scripts;
  std::vector<std::string_view> de_estilos;
  for (const FuenteCsp& fuente : hashes_csp(servidor.hashes, clave)) {
    (fuente.tipo == TipoDeFuente::script ? de_scripts : de_estilos).push_back(fuente.texto);
  }
  // Both calls extend the same mapa and rewrite the same texto, so the header built afterwards
  // lists the nonces of scripts and styles alike.
  VELMOR_COMPROBAR(
      poner_nonces(texto, marcador_nonce_script, mapa, "script-src", de_scripts, azar));
  VELMOR_COMPROBAR(poner_nonces(texto, marcador_nonce_estilo, mapa, "style-src", de_estilos, azar));
  return texto_de_la_cabecera(mapa);
}

Respuesta fallo(std::string mensaje) {
  Respuesta respuesta;
  respuesta.estado = 500;
  respuesta.cabeceras = {
      {"Content-Type", "text/plain"},
      {"Access-Control-Allow-Origin", std::string(config::origen_privado)},
  };
  respuesta.cuerpo = std::move(mensaje);
  return respuesta;
}

}  // namespace

// A missing entry, a decoder that cannot be created and a damaged stream all give nullopt, so the
// caller moves on to its next candidate key in each case.
std::optional<std::string> leer_recurso(const TablaEmbebida& tabla, std::string_view clave) {
  const Recurso* recurso = buscar_entrada(tabla, clave);
  if (recurso == nullptr)
    return std::nullopt;

  const std::unique_ptr<BrotliDecoderState, LiberarDecodificador> estado(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!estado)
    return std::nullopt;
  std::string salida;
  salida.reserve(recurso->brotli.size());
  std::array<std::uint8_t, tamano_de_bloque> bloque;
  const std::uint8_t* siguiente = recurso->brotli.data();
  std::size_t restante = recurso->brotli.size();
  // The stored stream is already in memory, so it is fed to the decoder in blocks of at most
  // 4,096 bytes straight from the table; the output goes through one block of the same size.
  while (true) {
    std::size_t en_bloque = std::min(restante, tamano_de_bloque);
    const std::uint8_t* entrada = siguiente;
    std::size_t libre = bloque.size();
    std::uint8_t* destino = bloque.data();
    const BrotliDecoderResult resultado = BrotliDecoderDecompressStream(
        estado.get(), &en_bloque, &entrada, &libre, &destino, nullptr);
    // The decoder advances entrada past what it used, and the pointer difference gives the count.
    // Unused input stays at siguiente and is offered again in the next round.
    const std::size_t consumido = static_cast<std::size_t>(entrada - siguiente);
    siguiente = entrada;
    restante -= consumido;
    // Output is appended before the result is examined, because the call that reports success can
    // also deliver the last bytes. With 1,000 bytes still free, 3,096 are appended.
    salida.append(reinterpret_cast<const char*>(bloque.data()), bloque.size() - libre);
    switch (resultado) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the entry is not what was stored.
        if (restante != 0)
          return std::nullopt;
        return salida;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        // The next round starts with an empty output block, which is the room the decoder asked
        // for.
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (restante == 0)
          return std::nullopt;  // truncated
        continue;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

expected<ArchivoServido, Error> buscar_recurso(std::string_view ruta, const Servidor& servidor,
                                               FuenteAleatoria& azar) {
  // One trailing slash is dropped, so "/docs/" and "/docs" find the same entry, and "/" becomes
  // empty and selects the first page.
  if (ruta.ends_with('/'))
    ruta.remove_suffix(1);
  std::string pedida = utf8_con_reemplazo(decodificar_porcentajes(ruta));
  if (pedida.empty()) {
    pedida = config::primera_pagina;
  } else if (pedida.front() == '/') {
    pedida.erase(0, 1);
  }

  std::string clave = pedida.starts_with('/') ? pedida : "/" + pedida;
  // Remembers where the plain key ends, so the third attempt can replace the ".html" suffix:
  // "/docs" (5 characters) becomes "/docs.html" and then "/docs/index.html".
  const std::size_t largo = clave.size();
  std::optional<std::string> bytes = leer_recurso(servidor.recursos, clave);
  if (!bytes) {
    clave += ".html";
    bytes = leer_recurso(servidor.recursos, clave);
  }
  if (!bytes) {
    clave.replace(largo, std::string::npos, "/index.html");
    bytes = leer_recurso(servidor.recursos, clave);
  }
  if (!bytes) {
    // Last resort: a path that matches no entry gets the root page, so the error below arises only
    // when that page cannot be read either.
    clave = "/index.html";
    bytes = leer_recurso(servidor.recursos, clave);
  }
  if (!bytes)
    return unexpected(Error{std::string(prefijo_de_no_encontrado) + pedida});

  ArchivoServido archivo;
  // Tests the key that was found, not the requested path, so "/docs" answered by "/docs.html"
  // still receives a policy.
  if (clave.ends_with(".html")) {
    archivo.cuerpo = utf8_con_reemplazo(std::move(*bytes));
    if (servidor.politica && servidor.procesado == config::ProcesadoDeLaPolitica::tal_cual) {
      archivo.politica = *servidor.politica;
    } else if (servidor.politica) {
      VELMOR_TOMAR(politica, politica_del_archivo(archivo.cuerpo, clave, servidor, azar));
      archivo.politica = std::move(politica);
    }
  } else {
    archivo.cuerpo = std::move(*bytes);
  }
  // Runs after the nonces are in place and takes the requested path, not the key that matched.
  archivo.tipo = tipo_de_contenido(archivo.cuerpo, pedida);
  return archivo;
}

Respuesta responder(std::string_view url_de_la_peticion, const Servidor& servidor,
                    FuenteAleatoria& azar) {
  std::string_view ruta = cortar_consulta(url_de_la_peticion);
  if (ruta.starts_with(config::origen_privado)) {
    ruta.remove_prefix(config::origen_privado.size());
  } else {
    // A URL outside the private origin is treated as an empty path, which leads to the first page.
    ruta = {};
  }
  auto archivo = buscar_recurso(ruta, servidor, azar);
  if (!archivo)
    return fallo(archivo.error().mensaje);

  Respuesta respuesta;
  respuesta.estado = 200;
  respuesta.cabeceras.reserve(3);
  respuesta.cabeceras.emplace_back("Access-Control-Allow-Origin",
                                   std::string(config::origen_privado));
  respuesta.cabeceras.emplace_back("Content-Type", std::string(archivo->tipo));
  // Set only for HTML entries when a policy is configured, so other responses carry two headers.
  if (archivo->politica) {
    respuesta.cabeceras.emplace_back("Content-Security-Policy", std::move(*archivo->politica));
  }
  respuesta.cuerpo = std::move(archivo->cuerpo);
  return respuesta;
}

}  // namespace velmor::web
