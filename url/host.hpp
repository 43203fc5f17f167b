// The host parser of the WHATWG URL Standard, with its IPv4, IPv6 and opaque-host parsers and
// the host serializer. Internal to the URL library.
#pragma once

#include <string>
#include <string_view>

namespace velmor::url::detail {

// Special schemes have domain hosts (IDNA, IPv4); the others have opaque hosts.
enum class HostSyntax : bool { kDomain, kOpaque };

// Runs the host parser on `input` and appends the serialized host to `out`. Returns false on
// failure, with `out` left in an unspecified state (the caller abandons the parse).
bool parse_host(std::string_view input, HostSyntax syntax, std::string& out);

}  // namespace velmor::url::detail
