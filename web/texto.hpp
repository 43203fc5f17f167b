// Text helpers of the request path and of served HTML.
#pragma once

#include <string>
#include <string_view>

namespace velmor::web {

// Percent-decoding as the WHATWG URL Standard defines it: "%" and two hex digits become that
// byte; any other "%" stays as it is.
std::string decodificar_porcentajes(std::string_view texto);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD, one replacement per
// maximal subpart as the Unicode Standard recommends. Valid text comes back unchanged without
// a copy.
std::string utf8_con_reemplazo(std::string texto);

}  // namespace velmor::web
