// A URL parser and serializer following the WHATWG URL Standard.
//
// A parsed URL keeps its serialization (href) in one string and the boundaries of every
// component as offsets into it, so the getters cost no work beyond building a view. The
// parser writes the serialization directly while it runs; no component is stored twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmor::url {

namespace detail {
class Parser;
}

class Url {
 public:
  // The full serialization.
  std::string_view href() const { return href_; }
  // Lower case, without the ':'.
  std::string_view scheme() const { return std::string_view(href_).substr(0, scheme_end_); }
  // The scheme followed by ':'.
  std::string protocol() const { return href_.substr(0, scheme_end_ + 1); }
  std::string_view username() const { return slice(username_start_, username_end_); }
  std::string_view password() const { return slice(password_start_, password_end_); }
  // True when the host is not null; the empty host of "file:///" counts as a host.
  bool has_host() const { return has_host_; }
  // The serialized host without the port, "" when the host is null. IPv6 addresses keep
  // their brackets.
  std::string_view hostname() const { return slice(host_start_, host_end_); }
  // The hostname followed by ':' and the port when there is a port.
  std::string host() const;
  // "" when the port is null (or the scheme's default), otherwise its decimal digits.
  std::string_view port() const;
  std::string pathname() const { return std::string(slice(path_start_, path_end())); }
  // "" when the query is null or empty, otherwise "?" followed by it.
  std::string search() const;
  // "" when the fragment is null or empty, otherwise "#" followed by it.
  std::string hash() const;
  // The serialized origin; "null" for opaque origins.
  std::string origin() const;

  // True for URLs such as "mailto:x" whose path is a single opaque string.
  bool has_opaque_path() const { return has_opaque_path_; }

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class detail::Parser;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  Url() = default;
  std::string_view slice(std::uint32_t from, std::uint32_t to) const {
    return std::string_view(href_).substr(from, to - from);
  }
  std::uint32_t path_end() const {
    if (query_start_ != kNone)
      return query_start_;
    if (fragment_start_ != kNone)
      return fragment_start_;
    return static_cast<std::uint32_t>(href_.size());
  }

  std::string href_;
  std::uint32_t scheme_end_ = 0;  // index of the ':' after the scheme
  std::uint32_t username_start_ = 0;
  std::uint32_t username_end_ = 0;
  std::uint32_t password_start_ = 0;
  std::uint32_t password_end_ = 0;
  std::uint32_t host_start_ = 0;
  std::uint32_t host_end_ = 0;
  // Where the path begins; a "/." that the serializer puts before a path starting with an
  // empty segment lies before this offset.
  std::uint32_t path_start_ = 0;
  std::uint32_t query_start_ = kNone;     // index of the '?', when the query is not null
  std::uint32_t fragment_start_ = kNone;  // index of the '#', when the fragment is not null
  std::int32_t port_ = -1;                // -1 when the port is null
  std::uint8_t scheme_type_ = 0;          // a detail::SchemeType
  bool has_host_ = false;
  bool has_opaque_path_ = false;
};

// Runs the basic URL parser on `input`, a UTF-8 string (ill-formed sequences read as
// U+FFFD), against `base` when given. Returns nothing when the standard says failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace velmor::url
