// velmor_generar_recursos: turns a content folder into the embedded-file table and the
// policy-digest table, as one C++ source and its header.
//
//   velmor_generar_recursos --carpeta DIR --salida BASE --espacio NAMESPACE
//                           [--cabecera NAME.hpp] [--definir NAME=VALUE]...
//
// Every regular file below DIR becomes one entry, keyed by its path with a leading "/".
// HTML files (".html") first get every "@NAME@" of a definition replaced, then the style
// nonce placeholder as the nonce attribute of each <style> element, and the SHA-256 digest
// of each inline <script> is recorded. Every file is stored as one Brotli stream. BASE.cpp
// and BASE.hpp are rewritten only when their text changes, so an unchanged folder rebuilds
// nothing downstream.
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "web/hash_perfecto.hpp"
#include "web/marcadores.hpp"

namespace fs = std::filesystem;

namespace {

using velmor::Error;
using velmor::expected;
using velmor::unexpected;

struct Opciones {
  fs::path carpeta;
  std::string salida;
  std::string espacio;
  std::string cabecera;
  std::map<std::string, std::string, std::less<>> definiciones;
};

struct Archivo {
  std::string clave;
  std::string contenido;
  std::vector<std::uint8_t> brotli;
  std::vector<std::string> digests_de_scripts;
};

expected<Opciones, Error> leer_opciones(int argc, char** argv) {
  Opciones opciones;
  for (int i = 1; i < argc; ++i) {
    const std::string_view opcion = argv[i];
    if (i + 1 >= argc)
      return unexpected("missing value after " + std::string(opcion));
    const std::string valor = argv[++i];
    if (opcion == "--carpeta") {
      opciones.carpeta = valor;
    } else if (opcion == "--salida") {
      opciones.salida = valor;
    } else if (opcion == "--espacio") {
      opciones.espacio = valor;
    } else if (opcion == "--cabecera") {
      opciones.cabecera = valor;
    } else if (opcion == "--definir") {
      const auto igual = valor.find('=');
      if (igual == 0 || igual == std::string::npos ||
          valor.substr(0, igual).find('@') != std::string::npos) {
        return unexpected("a definition is NAME=VALUE with a name free of '@': " + valor);
      }
      opciones.definiciones[valor.substr(0, igual)] = valor.substr(igual + 1);
    } else {
      return unexpected("unknown option " + std::string(opcion));
    }
  }
  if (opciones.carpeta.empty() || opciones.salida.empty() || opciones.espacio.empty()) {
    return unexpected(std::string("--carpeta, --salida and --espacio are required"));
  }
  if (opciones.cabecera.empty()) {
    opciones.cabecera = fs::path(opciones.salida).filename().string() + ".hpp";
  }
  return opciones;
}

// One pass, so that a value which itself holds "@OTHER@" is left as written.
std::string sustituir_definiciones(std::string_view texto, const Opciones& opciones) {
  std::string salida;
  salida.reserve(texto.size());
  std::size_t i = 0;
  while (i < texto.size()) {
    if (texto[i] == '@') {
      const auto fin = texto.find('@', i + 1);
      if (fin != std::string_view::npos) {
        const auto definicion = opciones.definiciones.find(texto.substr(i + 1, fin - i - 1));
        if (definicion != opciones.definiciones.end()) {
          salida += definicion->second;
          i = fin + 1;
          continue;
        }
      }
    }
    salida += texto[i++];
  }
  return salida;
}

char minuscula(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool es_letra(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool es_espacio(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool empieza_sin_mayusculas(std::string_view texto, std::size_t desde, std::string_view prefijo) {
  if (texto.size() - desde < prefijo.size())
    return false;
  for (std::size_t k = 0; k < prefijo.size(); ++k) {
    if (minuscula(texto[desde + k]) != prefijo[k])
      return false;
  }
  return true;
}

// The start tag that begins at `inicio` ("<" then a letter): its lower-cased name, whether it
// carries a src attribute, and the offset just past its ">".
struct Etiqueta {
  std::string nombre;
  bool tiene_src = false;
  std::size_t fin = 0;
};

Etiqueta leer_etiqueta(std::string_view texto, std::size_t inicio) {
  Etiqueta etiqueta;
  std::size_t i = inicio + 1;
  while (i < texto.size() && !es_espacio(texto[i]) && texto[i] != '/' && texto[i] != '>') {
    etiqueta.nombre += minuscula(texto[i++]);
  }
  while (i < texto.size()) {
    while (i < texto.size() && (es_espacio(texto[i]) || texto[i] == '/'))
      ++i;
    if (i >= texto.size())
      break;
    if (texto[i] == '>') {
      ++i;
      break;
    }
    std::string atributo;
    // An attribute name may begin with "="; it ends at white space, "/", ">" or "=".
    atributo += minuscula(texto[i++]);
    while (i < texto.size() && !es_espacio(texto[i]) && texto[i] != '/' && texto[i] != '>' &&
           texto[i] != '=') {
      atributo += minuscula(texto[i++]);
    }
    if (atributo == "src")
      etiqueta.tiene_src = true;
    std::size_t j = i;
    while (j < texto.size() && es_espacio(texto[j]))
      ++j;
    if (j < texto.size() && texto[j] == '=') {
      i = j + 1;
      while (i < texto.size() && es_espacio(texto[i]))
        ++i;
      if (i < texto.size() && (texto[i] == '"' || texto[i] == '\'')) {
        const char comilla = texto[i];
        const auto cierre = texto.find(comilla, i + 1);
        i = cierre == std::string_view::npos ? texto.size() : cierre + 1;
      } else {
        while (i < texto.size() && !es_espacio(texto[i]) && texto[i] != '>')
          ++i;
      }
    }
  }
  etiqueta.fin = i;
  return etiqueta;
}

// Where the end tag "</nombre" of a raw-text element begins, or the end of the text.
std::size_t buscar_cierre(std::string_view texto, std::size_t desde, std::string_view nombre) {
  for (std::size_t i = texto.find("</", desde); i != std::string_view::npos;
       i = texto.find("</", i + 1)) {
    const std::size_t despues = i + 2 + nombre.size();
    if (empieza_sin_mayusculas(texto, i + 2, nombre) &&
        (despues >= texto.size() || es_espacio(texto[despues]) || texto[despues] == '/' ||
         texto[despues] == '>')) {
      return i;
    }
  }
  return texto.size();
}

std::string digest_sha256(std::string_view texto) {
  g_autoptr(GChecksum) suma = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(suma, reinterpret_cast<const guchar*>(texto.data()),
                    static_cast<gssize>(texto.size()));
  guint8 digest[32];
  gsize longitud = sizeof digest;
  g_checksum_get_digest(suma, digest, &longitud);
  g_autofree gchar* base64 = g_base64_encode(digest, longitud);
  return std::string("'sha256-") + base64 + "'";
}

// Walks the document as an HTML tokenizer would at the level that matters here: comments are
// skipped, and the contents of raw-text elements are not taken for markup, so a "<style" inside
// a script's string neither gets a nonce nor changes the script's digest.
void preparar_html(Archivo& archivo) {
  const std::string_view texto = archivo.contenido;
  std::string salida;
  salida.reserve(texto.size() + 64);
  std::size_t i = 0;
  while (i < texto.size()) {
    if (texto.compare(i, 4, "<!--") == 0) {
      const auto fin = texto.find("-->", i + 4);
      const std::size_t hasta = fin == std::string_view::npos ? texto.size() : fin + 3;
      salida.append(texto.substr(i, hasta - i));
      i = hasta;
      continue;
    }
    if (texto[i] == '<' && i + 1 < texto.size() && es_letra(texto[i + 1])) {
      const Etiqueta etiqueta = leer_etiqueta(texto, i);
      if (etiqueta.nombre == "style") {
        salida.append(texto.substr(i, 6));
        salida += " nonce=\"";
        salida += velmor::web::marcador_nonce_estilo;
        salida += '"';
        salida.append(texto.substr(i + 6, etiqueta.fin - i - 6));
      } else {
        salida.append(texto.substr(i, etiqueta.fin - i));
      }
      i = etiqueta.fin;
      const bool texto_sin_marcado = etiqueta.nombre == "script" || etiqueta.nombre == "style" ||
                                     etiqueta.nombre == "textarea" || etiqueta.nombre == "title";
      if (texto_sin_marcado) {
        const std::size_t cierre = buscar_cierre(texto, i, etiqueta.nombre);
        const std::string_view interior = texto.substr(i, cierre - i);
        if (etiqueta.nombre == "script" && !etiqueta.tiene_src) {
          archivo.digests_de_scripts.push_back(digest_sha256(interior));
        }
        salida.append(interior);
        i = cierre;
      }
      continue;
    }
    salida += texto[i++];
  }
  archivo.contenido = std::move(salida);
}

// The streaming encoder, not the one-shot call: the one-shot call writes an empty file as a
// stream with a 16-bit window, and every stored stream should declare the same 22-bit window.
expected<std::vector<std::uint8_t>, Error> comprimir(const Archivo& archivo) {
  const auto fallo = [&] { return unexpected("Brotli compression failed for " + archivo.clave); };
  BrotliEncoderState* estado = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
  if (estado == nullptr)
    return fallo();
  BrotliEncoderSetParameter(estado, BROTLI_PARAM_QUALITY, BROTLI_MAX_QUALITY);
  BrotliEncoderSetParameter(estado, BROTLI_PARAM_LGWIN, 22);
  BrotliEncoderSetParameter(estado, BROTLI_PARAM_SIZE_HINT,
                            static_cast<std::uint32_t>(archivo.contenido.size()));
  std::vector<std::uint8_t> salida;
  std::size_t restante = archivo.contenido.size();
  auto* entrada = reinterpret_cast<const std::uint8_t*>(archivo.contenido.data());
  bool bien = true;
  while (bien && !BrotliEncoderIsFinished(estado)) {
    std::size_t libre = 0;
    bien = BrotliEncoderCompressStream(estado, BROTLI_OPERATION_FINISH, &restante, &entrada, &libre,
                                       nullptr, nullptr);
    std::size_t disponible = 0;
    const std::uint8_t* datos = BrotliEncoderTakeOutput(estado, &disponible);
    salida.insert(salida.end(), datos, datos + disponible);
  }
  BrotliEncoderDestroyInstance(estado);
  if (!bien)
    return fallo();
  return salida;
}

expected<std::vector<Archivo>, Error> leer_carpeta(const Opciones& opciones) {
  std::error_code error;
  if (!fs::is_directory(opciones.carpeta, error)) {
    return unexpected("not a folder: " + opciones.carpeta.string());
  }
  std::vector<Archivo> archivos;
  for (fs::recursive_directory_iterator it(opciones.carpeta, error), fin; it != fin;
       it.increment(error)) {
    if (error)
      break;
    if (!it->is_regular_file())
      continue;
    Archivo archivo;
    archivo.clave = "/" + it->path().lexically_relative(opciones.carpeta).generic_string();
    std::ifstream entrada(it->path(), std::ios::binary);
    archivo.contenido.assign(std::istreambuf_iterator<char>(entrada), {});
    if (!entrada && !entrada.eof())
      return unexpected("cannot read " + it->path().string());
    archivos.push_back(std::move(archivo));
  }
  if (error)
    return unexpected("cannot list " + opciones.carpeta.string() + ": " + error.message());
  std::sort(archivos.begin(), archivos.end(),
            [](const Archivo& a, const Archivo& b) { return a.clave < b.clave; });
  return archivos;
}

struct HashPerfecto {
  std::vector<std::uint32_t> desplazamientos;
  std::vector<std::size_t> ranuras;  // slot of each key, in key order
};

// Hash and displace: keys are spread over `cubetas` buckets, and the buckets, largest first,
// each search for a seed that sends all their keys to distinct free slots. There are exactly
// as many slots as keys.
std::optional<HashPerfecto> intentar_hash(const std::vector<Archivo>& archivos,
                                          std::size_t cubetas) {
  const std::size_t n = archivos.size();
  std::vector<std::vector<std::size_t>> miembros(cubetas);
  for (std::size_t k = 0; k < n; ++k) {
    miembros[velmor::web::hash_de_clave(archivos[k].clave, velmor::web::semilla_de_cubeta) %
             cubetas]
        .push_back(k);
  }
  std::vector<std::size_t> orden(cubetas);
  for (std::size_t b = 0; b < cubetas; ++b)
    orden[b] = b;
  std::stable_sort(orden.begin(), orden.end(), [&](std::size_t a, std::size_t b) {
    return miembros[a].size() > miembros[b].size();
  });
  HashPerfecto hash{std::vector<std::uint32_t>(cubetas, 1), std::vector<std::size_t>(n)};
  std::vector<bool> ocupada(n, false);
  std::vector<std::size_t> elegidas;
  for (const std::size_t b : orden) {
    if (miembros[b].empty())
      break;
    bool colocada = false;
    for (std::uint32_t semilla = 1; semilla < (1u << 22) && !colocada; ++semilla) {
      elegidas.clear();
      colocada = true;
      for (const std::size_t k : miembros[b]) {
        const std::size_t ranura = velmor::web::hash_de_clave(archivos[k].clave, semilla) % n;
        if (ocupada[ranura] ||
            std::find(elegidas.begin(), elegidas.end(), ranura) != elegidas.end()) {
          colocada = false;
          break;
        }
        elegidas.push_back(ranura);
      }
      if (colocada) {
        hash.desplazamientos[b] = semilla;
        for (std::size_t j = 0; j < elegidas.size(); ++j) {
          ocupada[elegidas[j]] = true;
          hash.ranuras[miembros[b][j]] = elegidas[j];
        }
      }
    }
    if (!colocada)
      return std::nullopt;
  }
  return hash;
}

expected<HashPerfecto, Error> construir_hash(const std::vector<Archivo>& archivos) {
  if (archivos.empty())
    return HashPerfecto{};
  const std::size_t n = archivos.size();
  for (std::size_t cubetas = std::max<std::size_t>(1, n / 4);;
       cubetas += std::max<std::size_t>(1, cubetas / 2)) {
    cubetas = std::min(cubetas, n);
    if (auto hash = intentar_hash(archivos, cubetas))
      return std::move(*hash);
    if (cubetas == n)
      break;
  }
  return unexpected(std::string("no perfect hash found for the folder's keys"));
}

// Octal escapes end after three digits, so the next character can never extend one.
std::string literal_de_cadena(std::string_view texto) {
  std::string salida = "\"";
  for (const char c : texto) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      salida += '\\';
      salida += c;
    } else if (u >= 0x20 && u < 0x7f && c != '?') {
      salida += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", u);
      salida += escape;
    }
  }
  return salida + "\"";
}

std::string generar_cabecera(const Opciones& opciones) {
  std::ostringstream s;
  s << "// Generated by velmor_generar_recursos from " << opciones.carpeta.generic_string()
    << ". Do not edit.\n"
    << "#pragma once\n\n#include \"web/tabla.hpp\"\n\n"
    << "namespace " << opciones.espacio << " {\n\n"
    << "extern const velmor::web::TablaEmbebida recursos_embebidos;\n"
    << "extern const velmor::web::HashesCsp hashes_csp;\n\n"
    << "}  // namespace " << opciones.espacio << "\n";
  return s.str();
}

std::string generar_fuente(const Opciones& opciones, const std::vector<Archivo>& archivos,
                           const HashPerfecto& hash) {
  std::ostringstream s;
  s << "// Generated by velmor_generar_recursos from " << opciones.carpeta.generic_string()
    << ". Do not edit.\n"
    << "#include \"" << opciones.cabecera << "\"\n\n#include <cstdint>\n\nnamespace {\n\n"
    << "using velmor::web::FuenteCsp;\nusing velmor::web::HashesDeArchivo;\n"
    << "using velmor::web::Recurso;\nusing velmor::web::TipoDeFuente;\n\n";
  for (std::size_t k = 0; k < archivos.size(); ++k) {
    const auto& datos = archivos[k].brotli;
    s << "// " << archivos[k].clave << ": " << archivos[k].contenido.size() << " bytes, "
      << datos.size() << " stored.\n"
      << "constexpr std::uint8_t datos_" << k << "[] = {";
    for (std::size_t j = 0; j < datos.size(); ++j) {
      s << (j % 16 == 0 ? "\n   " : "") << ' ' << static_cast<unsigned>(datos[j]) << ',';
    }
    s << "\n};\n\n";
  }
  std::vector<std::size_t> por_ranura(archivos.size());
  for (std::size_t k = 0; k < archivos.size(); ++k)
    por_ranura[hash.ranuras[k]] = k;
  if (!archivos.empty()) {
    s << "constexpr Recurso entradas[] = {\n";
    for (const std::size_t k : por_ranura) {
      s << "    {" << literal_de_cadena(archivos[k].clave) << ", datos_" << k << "},\n";
    }
    s << "};\n\nconstexpr std::uint32_t desplazamientos[] = {";
    for (const auto d : hash.desplazamientos)
      s << d << "u, ";
    s << "};\n\n";
  }
  std::size_t con_digests = 0;
  for (std::size_t k = 0; k < archivos.size(); ++k) {
    if (archivos[k].digests_de_scripts.empty())
      continue;
    ++con_digests;
    s << "constexpr FuenteCsp fuentes_" << k << "[] = {\n";
    for (const auto& digest : archivos[k].digests_de_scripts) {
      s << "    {TipoDeFuente::script, " << literal_de_cadena(digest) << "},\n";
    }
    s << "};\n";
  }
  if (con_digests > 0) {
    // Keys are in sorted order already, which the look-up's binary search relies on.
    s << "\nconstexpr HashesDeArchivo hashes_por_clave[] = {\n";
    for (std::size_t k = 0; k < archivos.size(); ++k) {
      if (archivos[k].digests_de_scripts.empty())
        continue;
      s << "    {" << literal_de_cadena(archivos[k].clave) << ", fuentes_" << k << "},\n";
    }
    s << "};\n";
  }
  s << "\n}  // namespace\n\nnamespace " << opciones.espacio << " {\n\n"
    << "const velmor::web::TablaEmbebida recursos_embebidos{"
    << (archivos.empty() ? "{}, {}" : "entradas, desplazamientos") << "};\n"
    << "const velmor::web::HashesCsp hashes_csp{{}, "
    << (con_digests > 0 ? "hashes_por_clave" : "{}") << "};\n\n"
    << "}  // namespace " << opciones.espacio << "\n";
  return s.str();
}

expected<void, Error> escribir_si_cambia(const std::string& ruta, const std::string& texto) {
  {
    std::ifstream actual(ruta, std::ios::binary);
    if (actual) {
      const std::string previo{std::istreambuf_iterator<char>(actual), {}};
      if (previo == texto)
        return {};
    }
  }
  const std::string temporal = ruta + ".tmp";
  {
    std::ofstream salida(temporal, std::ios::binary | std::ios::trunc);
    salida << texto;
    if (!salida.flush())
      return unexpected("cannot write " + temporal);
  }
  std::error_code error;
  fs::rename(temporal, ruta, error);
  if (error)
    return unexpected("cannot write " + ruta + ": " + error.message());
  return {};
}

expected<void, Error> generar(int argc, char** argv) {
  VELMOR_TOMAR(opciones, leer_opciones(argc, argv));
  VELMOR_TOMAR(archivos, leer_carpeta(opciones));
  for (auto& archivo : archivos) {
    if (archivo.clave.ends_with(".html")) {
      archivo.contenido = sustituir_definiciones(archivo.contenido, opciones);
      preparar_html(archivo);
    }
    VELMOR_TOMAR(brotli, comprimir(archivo));
    archivo.brotli = std::move(brotli);
  }
  VELMOR_TOMAR(hash, construir_hash(archivos));
  VELMOR_COMPROBAR(escribir_si_cambia(opciones.salida + ".hpp", generar_cabecera(opciones)));
  return escribir_si_cambia(opciones.salida + ".cpp", generar_fuente(opciones, archivos, hash));
}

}  // namespace

int main(int argc, char** argv) {
  const auto resultado = generar(argc, argv);
  if (!resultado) {
    std::fprintf(stderr, "velmor_generar_recursos: %s\n", resultado.error().mensaje.c_str());
    return 1;
  }
  return 0;
}
