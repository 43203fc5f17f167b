/*
 * Builds, cleans and splits path text, holding no state between calls. Joining and resolving first
 * glue their parts into one raw string and leave the folding of dots and doubled slashes to
 * normalizar. The functions that pick out a folder, name or extension strip trailing slashes but
 * fold nothing, so ".." counts there as an ordinary segment. The last function stands apart and
 * scans configuration text line by line.
 */
#include "shell/facultades/rutas.hpp"

#include <vector>

namespace velmor::shell::rutas {
namespace {

// Stops at one character so the root survives: "///" becomes "/", not an empty path.
std::string_view sin_barras_finales(std::string_view ruta) {
  while (ruta.size() > 1 && ruta.back() == '/')
    ruta.remove_suffix(1);
  return ruta;
}

}  // namespace

bool es_absoluta(std::string_view ruta) {
  return !ruta.empty() && ruta.front() == '/';
}

std::string normalizar(std::string_view ruta) {
  if (ruta.empty())
    return ".";
  const bool absoluta = es_absoluta(ruta);
  const bool barra_final = ruta.back() == '/';
  std::vector<std::string_view> segmentos;
  std::size_t inicio = 0;
  // The bound includes the end itself, where substr still gives a valid empty segment; fin + 1
  // then passes the end and stops the loop.
  while (inicio <= ruta.size()) {
    std::size_t fin = ruta.find('/', inicio);
    if (fin == std::string_view::npos)
      fin = ruta.size();
    const std::string_view segmento = ruta.substr(inicio, fin - inicio);
    if (segmento == "..") {
      // A kept ".." cannot be cancelled by the next one: "a/../../b" pops "a", keeps the second
      // ".." and gives "../b", whereas "/a/../../b" drops it and gives "/b".
      if (!segmentos.empty() && segmentos.back() != "..") {
        segmentos.pop_back();
      } else if (!absoluta) {
        segmentos.push_back(segmento);
      }
    } else if (!segmento.empty() && segmento != ".") {
      segmentos.push_back(segmento);
    }
    inicio = fin + 1;
  }
  std::string resultado = absoluta ? "/" : "";
  for (std::size_t i = 0; i < segmentos.size(); ++i) {
    if (i > 0)
      resultado += '/';
    resultado += segmentos[i];
  }
  // Only a relative path can fold to nothing: "a/.." gives "." and "a/../" gives "./".
  if (resultado.empty())
    return barra_final ? "./" : ".";
  if (barra_final && resultado != "/")
    resultado += '/';
  return resultado;
}

std::string unir(std::span<const std::string> partes) {
  std::string unida;
  for (const std::string& parte : partes) {
    if (parte.empty())
      continue;
    if (!unida.empty())
      unida += '/';
    // A later part with a leading "/" does not restart the path, unlike in resolver: "a" and "/b"
    // make "a//b", normalised to "a/b".
    unida += parte;
  }
  return unida.empty() ? "." : normalizar(unida);
}

std::string resolver(std::span<const std::string> partes, std::string_view carpeta_actual) {
  std::string resuelta;
  for (auto parte = partes.rbegin(); parte != partes.rend(); ++parte) {
    if (parte->empty())
      continue;
    // Each part goes in front of what is already gathered: "/x", "/a", "../b" grows from "../b" to
    // "/a/../b", stops there and ends as "/b".
    resuelta = resuelta.empty() ? *parte : std::string(*parte).append("/").append(resuelta);
    if (es_absoluta(*parte))
      break;
  }
  if (!es_absoluta(resuelta)) {
    resuelta = resuelta.empty() ? std::string(carpeta_actual)
                                : std::string(carpeta_actual) + "/" + resuelta;
  }
  std::string normal = normalizar(resuelta);
  const std::string_view recortada = sin_barras_finales(normal);
  return std::string(recortada);
}

std::string carpeta(std::string_view ruta) {
  if (ruta.empty())
    return ".";
  ruta = sin_barras_finales(ruta);
  if (ruta == "/")
    return "/";
  const auto barra = ruta.rfind('/');
  if (barra == std::string_view::npos)
    return ".";
  const std::string_view delante = sin_barras_finales(ruta.substr(0, barra));
  // Nothing before the slash means the parent is the root, as for "/a".
  return delante.empty() ? "/" : std::string(delante);
}

std::string nombre_base(std::string_view ruta, std::string_view sufijo) {
  ruta = sin_barras_finales(ruta);
  if (ruta == "/")
    return "";
  const auto barra = ruta.rfind('/');
  std::string_view nombre = barra == std::string_view::npos ? ruta : ruta.substr(barra + 1);
  if (!sufijo.empty() && nombre.size() > sufijo.size() && nombre.ends_with(sufijo)) {
    nombre.remove_suffix(sufijo.size());
  }
  return std::string(nombre);
}

std::string extension(std::string_view ruta) {
  const std::string nombre = nombre_base(ruta);
  const auto punto = nombre.rfind('.');
  if (punto == std::string::npos)
    return "";
  // For ".bashrc" the first non-dot is at 1, after the last dot at 0; for ".." there is none, and
  // npos also compares greater.
  if (nombre.find_first_not_of('.') > punto)
    return "";  // only leading dots
  return nombre.substr(punto);
}

bool fija_la_carpeta(std::string_view carpetas_del_usuario, std::string_view variable) {
  bool fijada = false;
  while (!carpetas_del_usuario.empty()) {
    const auto fin = carpetas_del_usuario.find('\n');
    std::string_view linea = carpetas_del_usuario.substr(0, fin);
    // The last line may lack a newline; npos + 1 would wrap to 0 and the loop would never advance.
    carpetas_del_usuario.remove_prefix(fin == std::string_view::npos ? carpetas_del_usuario.size()
                                                                     : fin + 1);
    const auto inicio = linea.find_first_not_of(" \t");
    if (inicio == std::string_view::npos)
      continue;
    linea.remove_prefix(inicio);
    // Requiring "=" right after the name keeps a longer name with the same beginning from
    // matching.
    if (!linea.starts_with(variable) || linea.substr(variable.size(), 1) != "=")
      continue;
    std::string_view valor = linea.substr(variable.size() + 1);
    while (!valor.empty() && (valor.back() == ' ' || valor.back() == '\t' || valor.back() == '\r'))
      valor.remove_suffix(1);
    if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"')
      valor = valor.substr(1, valor.size() - 2);
    // The last line that sets it counts, as in a shell.
    fijada = !valor.empty() && valor != "$HOME" && valor != "$HOME/";
  }
  return fijada;
}

}  // namespace velmor::shell::rutas
