// Spell checking in every editable field, in the user's languages. The choice of languages
// is plain data work (testable without a display); turning it on is one call to the web
// context, for every web view of the application.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "shell/extensiones.hpp"

namespace velmor::desktop {

// The dictionaries to check with, in the user's order of preference. `del_usuario` is the
// locale's list of language names, most wanted first ("es_MX.UTF-8", "es_MX", "es", "C");
// `instalados` the installed dictionaries ("es_ES", "en_US"). A name with a country takes
// that country's dictionary; a bare language takes one dictionary of it when none of it is
// chosen yet. When nothing of the user's fits (a "C" locale, a language without a dictionary)
// every installed language is used, one dictionary each. A language's own country comes first
// ("es_ES" for "es", "de_DE" for "de"), then "en_US" for English, then the first by name.
std::vector<std::string> idiomas_de_ortografia(std::span<const std::string> del_usuario,
                                               std::span<const std::string> instalados);

// The Hunspell dictionaries installed where the spell checker looks for them: an .aff and a
// .dic of the same name, in "hunspell" or "myspell" under the system's data folders. Sorted,
// without repeats.
std::vector<std::string> diccionarios_instalados();

// Once per application: spell checking on in the web context, in the user's languages.
void activar_la_ortografia(shell::Nucleo& nucleo);

}  // namespace velmor::desktop
