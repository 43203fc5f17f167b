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

// True when the host parser, given `domain` (ASCII alphanumerics, "-", "." and "_" only) for a
// special URL, returns it lower-cased as it stands: it is not empty, no label of it asks for
// Punycode checks, and it does not end in a number (which makes it an IPv4 address).
// `has_hyphen` says whether it holds a "-" at all, which the caller knows already.
bool is_plain_domain(std::string_view domain, bool has_hyphen);

}  // namespace velmor::url::detail
