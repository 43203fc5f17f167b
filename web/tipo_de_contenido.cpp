/*
 * Picks a content type in three passes: the decisive extensions, then signatures against the
 * file's bytes, then the fallback extensions, with a default when all miss. The result views
 * static table text, so it outlives both arguments.
 */
#include "web/tipo_de_contenido.hpp"

namespace velmor::web {
namespace {

bool coincide(const Firma& firma, std::string_view bytes) {
  // Testing the offset first keeps the unsigned subtraction from wrapping: a 100-byte file stops
  // here for the signature at 257.
  if (bytes.size() < firma.desplazamiento ||
      bytes.size() - firma.desplazamiento < firma.patron.size()) {
    return false;
  }
  for (std::size_t k = 0; k < firma.patron.size(); ++k) {
    auto byte = static_cast<unsigned char>(bytes[firma.desplazamiento + k]);
    auto patron = static_cast<unsigned char>(firma.patron[k]);
    // The mask shares the pattern's index, so a nonempty one must be at least as long.
    if (!firma.mascara.empty()) {
      const auto mascara = static_cast<unsigned char>(firma.mascara[k]);
      byte &= mascara;
      patron &= mascara;
    }
    if (byte != patron)
      return false;
  }
  return true;
}

// The rows' extensions are lower case, so comparing the request's in ASCII lower case needs no
// copy of it, however long the path is.
bool misma_extension(std::string_view fila, std::string_view extension) {
  if (fila.size() != extension.size())
    return false;
  for (std::size_t k = 0; k < fila.size(); ++k) {
    char c = extension[k];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != fila[k])
      return false;
  }
  return true;
}

template <std::size_t N>
const TipoPorExtension* buscar(const TipoPorExtension (&tabla)[N], std::string_view extension) {
  for (const auto& fila : tabla) {
    if (misma_extension(fila.extension, extension))
      return &fila;
  }
  return nullptr;
}

}  // namespace

std::string_view tipo_de_contenido(std::string_view bytes, std::string_view ruta) {
  // A dot in a folder counts too: "/v1.2/app" gives "2/app", which matches no row.
  const auto punto = ruta.rfind('.');
  const std::string_view extension =
      punto == std::string_view::npos ? ruta : ruta.substr(punto + 1);
  if (const auto* fila = buscar(tipos_por_extension, extension))
    return fila->tipo;

  for (const Firma& firma : firmas) {
    if (!coincide(firma, bytes))
      continue;
    if (firma.tipo != "text/plain")
      return firma.tipo;
    // Goes on to the fallback rows, so a marked "a.bin" becomes "application/octet-stream".
    break;
  }
  if (const auto* fila = buscar(tipos_de_respaldo, extension))
    return fila->tipo;
  return tipo_por_omision;
}

}  // namespace velmor::web
