/*
 * Matches the user's locale names against the Hunspell dictionaries found on disk and gives WebKit
 * the resulting list. Activation collects both lists, passes them through the selection, which
 * touches neither disk nor WebKit, and hands the outcome to the web context as a null-terminated
 * array. Nothing is cached, so each activation scans the folders again.
 */
#include "desktop/ortografia.hpp"

#include <glib.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

// "es_ES.UTF-8@euro" → "es_ES": the dictionaries are named without codeset or modifier.
std::string sin_codificacion(std::string_view nombre) {
  const std::size_t corte = nombre.find_first_of(".@");
  return std::string(nombre.substr(0, corte));
}

std::string_view idioma_de(std::string_view nombre) {
  // Cuts at either separator, so "es_ES" and "es-ES" both give "es". The result is a view into the
  // argument and must not outlive it.
  return nombre.substr(0, nombre.find_first_of("_-"));
}

bool es_del_idioma(std::string_view diccionario, std::string_view idioma) {
  return idioma_de(diccionario) == idioma;
}

// The one dictionary of a language to use when only the language is known.
const std::string* preferido(std::string_view idioma, std::span<const std::string> instalados) {
  std::string propio(idioma);
  propio += '_';
  for (char c : idioma)
    propio += static_cast<char>(g_ascii_toupper(c));
  // For "en" this tries "en_EN", then "en_US"; other languages get an empty second candidate,
  // skipped below. The first view points into propio, which has to outlive the loop.
  const std::string_view candidatos[] = {propio, idioma == "en" ? "en_US" : ""};
  for (std::string_view candidato : candidatos) {
    if (candidato.empty())
      continue;
    const auto hallado = std::find(instalados.begin(), instalados.end(), candidato);
    if (hallado != instalados.end())
      return &*hallado;
  }
  // Smallest name wins, whatever the order of the input: "sv_FI" before "sv_SE". Stays null when
  // the language has no dictionary; otherwise the pointer refers to an element of instalados.
  const std::string* primero = nullptr;
  for (const std::string& diccionario : instalados) {
    if (es_del_idioma(diccionario, idioma) && (primero == nullptr || diccionario < *primero))
      primero = &diccionario;
  }
  return primero;
}

}  // namespace

std::vector<std::string> idiomas_de_ortografia(std::span<const std::string> del_usuario,
                                               std::span<const std::string> instalados) {
  std::vector<std::string> elegidos;
  const auto anadir = [&](const std::string& diccionario) {
    if (std::find(elegidos.begin(), elegidos.end(), diccionario) == elegidos.end())
      elegidos.push_back(diccionario);
  };
  const auto ya_hay_del_idioma = [&](std::string_view idioma) {
    return std::any_of(elegidos.begin(), elegidos.end(),
                       [&](const std::string& d) { return es_del_idioma(d, idioma); });
  };
  for (const std::string& nombre : del_usuario) {
    const std::string limpio = sin_codificacion(nombre);
    if (limpio.empty() || limpio == "C" || limpio == "POSIX")
      continue;
    // A name with a country must match exactly. With "es_ES" and "en_US" installed, "es_MX" adds
    // nothing, and the later bare "es" brings in "es_ES".
    if (limpio.find('_') != std::string::npos) {
      if (std::find(instalados.begin(), instalados.end(), limpio) != instalados.end())
        anadir(limpio);
    } else if (!ya_hay_del_idioma(limpio)) {
      if (const std::string* diccionario = preferido(limpio, instalados))
        anadir(*diccionario);
    }
  }
  if (elegidos.empty()) {
    for (const std::string& diccionario : instalados) {
      const std::string_view idioma = idioma_de(diccionario);
      // preferido cannot return null here, because diccionario itself belongs to idioma. From
      // "en_GB", "es_AR", "es_ES" the result is "en_GB", "es_ES".
      if (!ya_hay_del_idioma(idioma))
        anadir(*preferido(idioma, instalados));
    }
  }
  return elegidos;
}

std::vector<std::string> diccionarios_instalados() {
  // The set sorts the names and merges a dictionary found in several folders.
  std::set<std::string> hallados;
  std::vector<std::string> carpetas;
  for (const char* const* datos = g_get_system_data_dirs(); *datos != nullptr; ++datos) {
    for (const char* sub : {"hunspell", "myspell", "myspell/dicts"}) {
      g_autofree char* carpeta = g_build_filename(*datos, sub, nullptr);
      carpetas.emplace_back(carpeta);
    }
  }
  for (const std::string& carpeta : carpetas) {
    GDir* dir = g_dir_open(carpeta.c_str(), 0, nullptr);
    if (dir == nullptr)
      continue;
    while (const char* nombre = g_dir_read_name(dir)) {
      const std::string_view fichero(nombre);
      // The size check drops a file called just ".dic", which would leave an empty name.
      if (fichero.size() <= 4 || !fichero.ends_with(".dic"))
        continue;
      const std::string raiz(fichero.substr(0, fichero.size() - 4));
      g_autofree char* afijos = g_build_filename(carpeta.c_str(), (raiz + ".aff").c_str(), nullptr);
      if (g_file_test(afijos, G_FILE_TEST_IS_REGULAR))
        hallados.insert(raiz);
    }
    g_dir_close(dir);
  }
  return {hallados.begin(), hallados.end()};
}

void activar_la_ortografia(shell::Nucleo& nucleo) {
  std::vector<std::string> del_usuario;
  for (const char* const* nombre = g_get_language_names(); *nombre != nullptr; ++nombre)
    del_usuario.emplace_back(*nombre);
  // The result holds its own copies, so the temporary list of installed dictionaries may go once
  // this statement ends.
  const std::vector<std::string> idiomas =
      idiomas_de_ortografia(del_usuario, diccionarios_instalados());
  WebKitWebContext* contexto = nucleo.contexto_web();
  webkit_web_context_set_spell_checking_enabled(contexto, TRUE);
  // With no dictionary at all there is nothing to check with; WebKit is left its default.
  if (idiomas.empty())
    return;
  // These pointers borrow from idiomas, which must stay unchanged until the call below; the extra
  // slot is for the closing null.
  std::vector<const char*> lista;
  lista.reserve(idiomas.size() + 1);
  for (const std::string& idioma : idiomas)
    lista.push_back(idioma.c_str());
  lista.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(contexto, lista.data());
}

}  // namespace velmor::desktop
