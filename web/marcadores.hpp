// The two nonce placeholders. The table generator writes the style placeholder as the nonce
// attribute of every <style> element of an HTML file; a page author may write the script
// placeholder as a script's nonce by hand. The server replaces every occurrence by a fresh
// nonce on each response, so the tokens must be plain ASCII that is valid inside a quoted
// attribute value and that no ordinary page, script or stylesheet would ever contain.
#pragma once

#include <string_view>

namespace velmor::web {

inline constexpr std::string_view marcador_nonce_script =
    "velmor-marcador-de-nonce-script-c61e2b94";
inline constexpr std::string_view marcador_nonce_estilo =
    "velmor-marcador-de-nonce-estilo-c61e2b94";

}  // namespace velmor::web
