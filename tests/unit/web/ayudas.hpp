// Helpers shared by the web layer's tests: the program's own server, random sources under the
// test's control, and independent readings of a response (headers, policy directives, nonces,
// digests).
#pragma once

#include <glib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/ajustes.hpp"
#include "velmor_recursos.hpp"
#include "web/aleatorio.hpp"
#include "web/servir.hpp"

namespace velmor::web::prueba_ayudas {

inline const std::string origen(config::origen_privado);

// The server as the program builds it: the launch page's table, its digests and the policy.
inline Servidor servidor_de_la_aplicacion() {
  return {pagina::recursos_embebidos, pagina::hashes_csp, config::texto_de_la_politica()};
}

// Hands out the 64-bit numbers it was given, one per nonce, then fails.
class AleatorioFijo final : public FuenteAleatoria {
 public:
  explicit AleatorioFijo(std::vector<std::uint64_t> numeros) : numeros_(std::move(numeros)) {}
  bool llenar(std::span<std::uint8_t> destino) override {
    if (siguiente_ >= numeros_.size() || destino.size() != sizeof(std::uint64_t))
      return false;
    std::memcpy(destino.data(), &numeros_[siguiente_++], sizeof(std::uint64_t));
    return true;
  }
  std::size_t usados() const { return siguiente_; }

 private:
  std::vector<std::uint64_t> numeros_;
  std::size_t siguiente_ = 0;
};

class AleatorioQueFalla final : public FuenteAleatoria {
 public:
  bool llenar(std::span<std::uint8_t>) override { return false; }
};

inline std::optional<std::string> cabecera(const Respuesta& respuesta, std::string_view nombre) {
  for (const auto& [clave, valor] : respuesta.cabeceras) {
    if (clave == nombre)
      return valor;
  }
  return std::nullopt;
}

inline std::vector<std::string> nombres_de_cabeceras(const Respuesta& respuesta) {
  std::vector<std::string> nombres;
  for (const auto& par : respuesta.cabeceras)
    nombres.push_back(par.first);
  return nombres;
}

// A policy header read the way a browser splits it: directives at ";", words at spaces.
inline std::map<std::string, std::vector<std::string>> directivas(std::string_view texto) {
  std::map<std::string, std::vector<std::string>> resultado;
  gchar** piezas = g_strsplit(std::string(texto).c_str(), ";", -1);
  for (gchar** pieza = piezas; *pieza != nullptr; ++pieza) {
    gchar** palabras = g_strsplit(g_strstrip(*pieza), " ", -1);
    if (palabras[0] != nullptr && palabras[0][0] != '\0') {
      auto& fuentes = resultado[palabras[0]];
      for (gchar** p = palabras + 1; *p != nullptr; ++p) {
        if (**p != '\0')
          fuentes.emplace_back(*p);
      }
    }
    g_strfreev(palabras);
  }
  g_strfreev(piezas);
  return resultado;
}

// The N of every "'nonce-N'" source, in order.
inline std::vector<std::string> nonces_de(const std::vector<std::string>& fuentes) {
  std::vector<std::string> nonces;
  for (const auto& fuente : fuentes) {
    if (fuente.starts_with("'nonce-") && fuente.ends_with("'")) {
      nonces.push_back(fuente.substr(7, fuente.size() - 8));
    }
  }
  return nonces;
}

// The values of every nonce="..." attribute of a document, in document order.
inline std::vector<std::string> atributos_nonce(std::string_view html) {
  std::vector<std::string> valores;
  constexpr std::string_view inicio = "nonce=\"";
  for (auto p = html.find(inicio); p != std::string_view::npos; p = html.find(inicio, p + 1)) {
    const auto desde = p + inicio.size();
    valores.emplace_back(html.substr(desde, html.find('"', desde) - desde));
  }
  return valores;
}

inline std::string sha256_base64(std::string_view texto) {
  gsize longitud = 32;
  guint8 digest[32];
  GChecksum* suma = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(suma, reinterpret_cast<const guchar*>(texto.data()),
                    static_cast<gssize>(texto.size()));
  g_checksum_get_digest(suma, digest, &longitud);
  g_checksum_free(suma);
  gchar* base64 = g_base64_encode(digest, longitud);
  std::string resultado = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return resultado;
}

// The contents of every <script> element without a src attribute, in document order.
inline std::vector<std::string> scripts_en_linea(std::string_view html) {
  std::vector<std::string> scripts;
  for (auto p = html.find("<script"); p != std::string_view::npos;
       p = html.find("<script", p + 1)) {
    const auto fin_de_etiqueta = html.find('>', p);
    const std::string_view etiqueta = html.substr(p, fin_de_etiqueta - p);
    const auto cierre = html.find("</script>", fin_de_etiqueta);
    if (etiqueta.find(" src=") != std::string_view::npos)
      continue;
    scripts.emplace_back(html.substr(fin_de_etiqueta + 1, cierre - fin_de_etiqueta - 1));
  }
  return scripts;
}

}  // namespace velmor::web::prueba_ayudas
