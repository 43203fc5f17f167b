// The basic URL parser of the WHATWG URL Standard, without state override (this library
// offers no setters). Every state of the standard is a member function named after it; the
// state's steps are quoted briefly above the code that does them.
//
// The parser writes the serialization as it goes instead of building a record and
// serializing it afterwards: the components arrive in the order in which the serializer
// writes them, so the output buffer is the href. Where a state works on the standard's
// "buffer" it reads a view of the input, and path segments are judged in place in the
// output. A state may consume a whole run of code points at once where the standard would
// loop over them one by one in the same state.
#include "url/url.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "url/host.hpp"
#include "url/scan.hpp"
#include "url/tables.hpp"

namespace velmor::url {
namespace detail {

enum class SchemeType : std::uint8_t { kNotSpecial, kHttp, kHttps, kWs, kWss, kFtp, kFile };

SchemeType scheme_type(std::string_view scheme) {
  switch (scheme.size()) {
    case 2:
      if (scheme == "ws")
        return SchemeType::kWs;
      break;
    case 3:
      if (scheme == "wss")
        return SchemeType::kWss;
      if (scheme == "ftp")
        return SchemeType::kFtp;
      break;
    case 4:
      if (scheme == "http")
        return SchemeType::kHttp;
      if (scheme == "file")
        return SchemeType::kFile;
      break;
    case 5:
      if (scheme == "https")
        return SchemeType::kHttps;
      break;
    default:
      break;
  }
  return SchemeType::kNotSpecial;
}

int default_port(SchemeType type) {
  switch (type) {
    case SchemeType::kHttp:
    case SchemeType::kWs:
      return 80;
    case SchemeType::kHttps:
    case SchemeType::kWss:
      return 443;
    case SchemeType::kFtp:
      return 21;
    default:
      return -1;
  }
}

// "A Windows drive letter is two code points, of which the first is an ASCII alpha and the
// second is either U+003A (:) or U+007C (|)."
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is(s[0], kAlpha) && (s[1] == ':' || s[1] == '|');
}

// "A normalized Windows drive letter is a Windows drive letter of which the second code
// point is U+003A (:)."
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is(s[0], kAlpha) && s[1] == ':';
}

// "A string starts with a Windows drive letter if all of the following are true: its length
// is greater than or equal to 2; its first two code points are a Windows drive letter; its
// length is 2 or its third code point is U+002F (/), U+005C (\), U+003F (?), or U+0023 (#)."
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2)))
    return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool is_percent_2e(std::string_view s) {
  return s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] == 'e' || s[2] == 'E');
}

// "A single-dot URL path segment is a URL path segment that is "." or an ASCII
// case-insensitive match for "%2e"."
bool is_single_dot(std::string_view s) {
  return s == "." || is_percent_2e(s);
}

// "A double-dot URL path segment is a URL path segment that is ".." or an ASCII
// case-insensitive match for ".%2e", "%2e.", or "%2e%2e"."
bool is_double_dot(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return (s[0] == '.' && is_percent_2e(s.substr(1))) ||
             (s[3] == '.' && is_percent_2e(s.substr(0, 3)));
    case 6:
      return is_percent_2e(s.substr(0, 3)) && is_percent_2e(s.substr(3));
    default:
      return false;
  }
}

// True when a path ("/" and segments) holds a single- or double-dot segment.
bool has_dot_segment(std::string_view path) {
  for (std::size_t begin = 1; begin <= path.size();) {
    const std::size_t slash = std::min(path.find('/', begin), path.size());
    const std::string_view segment = path.substr(begin, slash - begin);
    if (is_single_dot(segment) || is_double_dot(segment))
      return true;
    begin = slash + 1;
  }
  return false;
}

// True when the eight bytes at `p`, with their letters lower-cased, are `word`, which is
// lower case. A letter ORed with 0x20 is its lower case; no other byte becomes a letter.
inline bool lower_equals_word(const char* p, const char (&word)[8]) {
  std::uint64_t have = 0;
  std::uint64_t want = 0;
  std::uint64_t letters = 0;
  std::memcpy(&have, p, 8);
  std::memcpy(&want, word, 7);
  for (int i = 0; i < 7; ++i) {
    if (is(word[i], kAlpha))
      letters |= std::uint64_t{0x20} << (8 * i);
  }
  const std::uint64_t mask = ~std::uint64_t{0} >> 8;
  return ((have | letters) & mask) == want;
}
inline bool lower_equals_word(const char* p, const char (&word)[9]) {
  std::uint64_t have = 0;
  std::uint64_t want = 0;
  std::uint64_t letters = 0;
  std::memcpy(&have, p, 8);
  std::memcpy(&want, word, 8);
  for (int i = 0; i < 8; ++i) {
    if (is(word[i], kAlpha))
      letters |= std::uint64_t{0x20} << (8 * i);
  }
  return (have | letters) == want;
}
inline bool has_upper(const char* p, int count) {
  bool upper = false;
  for (int i = 0; i < count; ++i)
    upper = upper || is(p[i], kUpperAlpha);
  return upper;
}

constexpr int kEof = -1;
constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// Reads `input` as UTF-8 the way the Encoding Standard's decoder does (each ill-formed
// sequence becomes one U+FFFD) and drops ASCII tabs and newlines, appending to `out`.
void clean_input(std::string_view input, std::string& out) {
  const std::size_t n = input.size();
  std::size_t i = 0;
  while (i < n) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (byte < 0x80) {
      if (!is(input[i], kAsciiTabOrNewline))
        out += input[i];
      ++i;
      continue;
    }
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
      needed = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      needed = 2;
      if (byte == 0xE0)
        lower = 0xA0;
      if (byte == 0xED)
        upper = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      needed = 3;
      if (byte == 0xF0)
        lower = 0x90;
      if (byte == 0xF4)
        upper = 0x8F;
    } else {
      out += kReplacementCharacter;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t seen = 0;
    while (seen < needed && j < n) {
      const auto next = static_cast<unsigned char>(input[j]);
      if (next < lower || next > upper)
        break;
      lower = 0x80;
      upper = 0xBF;
      ++j;
      ++seen;
    }
    // A byte that broke the sequence is read again as the start of the next one.
    if (seen == needed) {
      out.append(input.substr(i, j - i));
    } else {
      out += kReplacementCharacter;
    }
    i = j;
  }
}

// The first steps of the basic URL parser, before any state runs.
std::string_view preprocess(std::string_view input, std::string& scratch) {
  // "If input contains any leading or trailing C0 control or space, invalid-URL-unit
  // validation error. Remove any leading and trailing C0 control or space from input."
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && is(input[begin], kC0ControlOrSpace))
    ++begin;
  while (end > begin && is(input[end - 1], kC0ControlOrSpace))
    --end;
  input = input.substr(begin, end - begin);
  // "If input contains any ASCII tab or newline, invalid-URL-unit validation error. Remove
  // all ASCII tab or newline from input." Plain ASCII input without them, the common case,
  // is used as it stands.
  if (!has_non_ascii_tab_or_newline(input.data(), input.data() + input.size()))
    return input;
  scratch.reserve(input.size() + 8);
  clean_input(input, scratch);
  return scratch;
}

enum class State : std::uint8_t {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
  kDone,
  kFailure,
};

class Parser {
 public:
  Parser(std::string_view input, const Url* base) : in_(input), base_(base), out_(url_.href_) {
    out_.reserve(in_.size() + (base_ != nullptr ? base_->href_.size() : 0) + 8);
  }

  // Most URLs a program meets are absolute URLs of a special scheme that every state of the
  // parser leaves as they stand, except that the scheme and the host are lower-cased and a
  // missing path becomes "/": "https://Example.com:8080/a/b?q#f". One scan over the raw input
  // tells whether it is such a URL; if so its href is a copy of the input, made with one
  // allocation of the exact size. Whatever the base, an input that starts with a special
  // scheme and "//" reaches the authority state, so the base does not matter. Returns
  // nothing for any other input, which then goes through preprocessing and the states.
  static std::optional<Url> parse_simple(std::string_view input) {
    const char* const begin = input.data();
    const char* const end = begin + input.size();
    // The scheme: a few letters, then "://". Leading C0 controls or spaces fail the first
    // test; trailing ones, tabs, newlines and non-ASCII bytes fail the test of whichever
    // component they fall in.
    const char* p = begin;
    bool scheme_upper = false;
    SchemeType type = SchemeType::kNotSpecial;
    if (end - p >= 8 && lower_equals_word(p, "http://")) {
      scheme_upper = has_upper(p, 4);
      type = SchemeType::kHttp;
      p += 4;
    } else if (end - p >= 8 && lower_equals_word(p, "https://")) {
      scheme_upper = has_upper(p, 5);
      type = SchemeType::kHttps;
      p += 5;
    } else {
      char lowered[6];
      while (p < end && p - begin < 6 && is(*p, kAlpha)) {
        scheme_upper = scheme_upper || is(*p, kUpperAlpha);
        lowered[p - begin] = to_lower(*p);
        ++p;
      }
      if (end - p < 3 || p[0] != ':' || p[1] != '/' || p[2] != '/')
        return std::nullopt;
      type = scheme_type(std::string_view(lowered, static_cast<std::size_t>(p - begin)));
      if (type == SchemeType::kNotSpecial)
        return std::nullopt;
    }
    const std::uint32_t scheme_end = static_cast<std::uint32_t>(p - begin);
    const bool file = type == SchemeType::kFile;

    // The host: plain ASCII that the host parser returns lower-cased. A file URL may have an
    // empty host; any other special URL with more slashes goes the long way.
    const char* const host = p + 3;
    const PlainHostScan host_scan = scan_plain_host(host, begin, end);
    const char* q = host_scan.stop;
    const std::string_view host_text(host, static_cast<std::size_t>(q - host));
    if (!host_text.empty() || !file) {
      // A last label that starts with a digit may make the host an IPv4 address; a host that
      // ends in "." has its last label before that.
      const char* const last_label = host_scan.last_dot != nullptr ? host_scan.last_dot + 1 : host;
      if (last_label == q) {
        if (!is_plain_domain(host_text, host_scan.hyphen))
          return std::nullopt;
      } else if (is(*last_label, kDigit) ||
                 (host_scan.hyphen && !is_plain_domain(host_text, true))) {
        return std::nullopt;
      }
      if (file && lower_equals(host_text, "localhost"))
        return std::nullopt;
    }

    // The port, unless it is empty, has a leading zero, is out of range or is the scheme's
    // default: the serializer would not write those as they stand.
    const char* const host_end = q;
    std::int32_t port = -1;
    if (q < end && *q == ':' && !file) {
      ++q;
      const char* const digits = q;
      std::uint32_t value = 0;
      while (q < end && is(*q, kDigit) && q - digits < 5) {
        value = value * 10 + static_cast<std::uint32_t>(*q - '0');
        ++q;
      }
      if (q == digits || *digits == '0' || value > 65535 ||
          static_cast<int>(value) == default_port(type)) {
        return std::nullopt;
      }
      port = static_cast<std::int32_t>(value);
    }
    if (q < end && *q != '/' && *q != '?' && *q != '#')
      return std::nullopt;

    // The path: no byte to encode, no "\", no single- or double-dot segment, and in a file
    // URL no drive letter written with "|".
    const char* const path = q;
    const bool missing_path = q == end || *q != '/';
    if (!missing_path) {
      const SimplePathScan path_scan = scan_simple_path(q, begin, end);
      q = path_scan.stop;
      if (q < end && *q != '?' && *q != '#')
        return std::nullopt;
      if (path_scan.maybe_dot_segment && has_dot_segment(std::string_view(path, q - path)))
        return std::nullopt;
      if (file && q - path >= 3 && is(path[1], kAlpha) && path[2] == '|' &&
          (q - path == 3 || path[3] == '/')) {
        return std::nullopt;
      }
    }

    // The query and the fragment, with no byte to encode.
    const char* const query = q < end && *q == '?' ? q : nullptr;
    if (query != nullptr) {
      q = find_unprintable_or(q + 1, begin, end, "\"#<>'", 5, kSpecialQuerySet);
      if (q < end && *q != '#')
        return std::nullopt;
    }
    const char* const fragment = q < end ? q : nullptr;
    if (fragment != nullptr) {
      q = find_unprintable_or(q + 1, begin, end, "\"<>`", 4, kFragmentSet);
      if (q < end)
        return std::nullopt;
    }

    Url url;
    std::string& out = url.href_;
    // The offset in the href of a byte of the input: the "/" written for a missing path
    // moves the query and the fragment one byte on.
    const auto offset = [&](const char* at) {
      return static_cast<std::uint32_t>(at - begin) + (missing_path && at >= path ? 1 : 0);
    };
    const auto before_path = [&](const char* at) { return static_cast<std::uint32_t>(at - begin); };
    if (missing_path) {
      out.reserve(input.size() + 1);
      out.append(begin, static_cast<std::size_t>(path - begin));
      out += '/';
      out.append(path, static_cast<std::size_t>(end - path));
    } else {
      out.assign(input);
    }
    if (scheme_upper)
      lower_in_place(out.data(), out.data() + scheme_end);
    if (host_scan.upper)
      lower_in_place(out.data() + (host - begin), out.data() + (host_end - begin));
    url.scheme_end_ = scheme_end;
    url.username_start_ = url.username_end_ = before_path(host);
    url.password_start_ = url.password_end_ = before_path(host);
    url.host_start_ = before_path(host);
    url.host_end_ = before_path(host_end);
    url.path_start_ = before_path(path);
    url.query_start_ = query != nullptr ? offset(query) : Url::kNone;
    url.fragment_start_ = fragment != nullptr ? offset(fragment) : Url::kNone;
    url.port_ = port;
    url.scheme_type_ = static_cast<std::uint8_t>(type);
    url.has_host_ = true;
    url.has_opaque_path_ = false;
    return url;
  }

  std::optional<Url> run() {
    State state = State::kSchemeStart;
    while (state != State::kDone) {
      switch (state) {
        case State::kSchemeStart:
          state = scheme_start_state();
          break;
        case State::kScheme:
          state = scheme_state();
          break;
        case State::kNoScheme:
          state = no_scheme_state();
          break;
        case State::kSpecialRelativeOrAuthority:
          state = special_relative_or_authority_state();
          break;
        case State::kPathOrAuthority:
          state = path_or_authority_state();
          break;
        case State::kRelative:
          state = relative_state();
          break;
        case State::kRelativeSlash:
          state = relative_slash_state();
          break;
        case State::kSpecialAuthoritySlashes:
          state = special_authority_slashes_state();
          break;
        case State::kSpecialAuthorityIgnoreSlashes:
          state = special_authority_ignore_slashes_state();
          break;
        case State::kAuthority:
          state = authority_state();
          break;
        case State::kHost:
          state = host_state();
          break;
        case State::kPort:
          state = port_state();
          break;
        case State::kFile:
          state = file_state();
          break;
        case State::kFileSlash:
          state = file_slash_state();
          break;
        case State::kFileHost:
          state = file_host_state();
          break;
        case State::kPathStart:
          state = path_start_state();
          break;
        case State::kPath:
          state = path_state();
          break;
        case State::kOpaquePath:
          state = opaque_path_state();
          break;
        case State::kQuery:
          state = query_state();
          break;
        case State::kFragment:
          state = fragment_state();
          break;
        case State::kDone:
          break;
        case State::kFailure:
          return std::nullopt;
      }
    }
    finish();
    return std::move(url_);
  }

 private:
  // --- Reading the input -----------------------------------------------------------------

  // The code point at `i`, or kEof past the end.
  int at(std::size_t i) const { return i < in_.size() ? static_cast<unsigned char>(in_[i]) : kEof; }
  // "c", the code point the pointer points to.
  int c() const { return at(p_); }
  bool special() const { return type_ != SchemeType::kNotSpecial; }
  // "c is the EOF code point, U+002F (/), U+003F (?), or U+0023 (#); or url is special and c
  // is U+005C (\)": the test that ends the authority, host and port states.
  bool ends_authority(char ch) const {
    return ch == '/' || ch == '?' || ch == '#' || (ch == '\\' && special());
  }

  // --- Writing the output ----------------------------------------------------------------

  std::uint32_t here() const { return static_cast<std::uint32_t>(out_.size()); }
  void start_path() { url_.path_start_ = here(); }
  // "Set url's query to the empty string."
  void begin_query() {
    url_.query_start_ = here();
    out_ += '?';
  }
  // "Set url's fragment to the empty string."
  void begin_fragment() {
    url_.fragment_start_ = here();
    out_ += '#';
  }
  // A null host: every authority offset sits where the path begins.
  void set_null_host() {
    url_.has_host_ = false;
    url_.username_start_ = url_.username_end_ = here();
    url_.password_start_ = url_.password_end_ = here();
    url_.host_start_ = url_.host_end_ = here();
  }
  // The empty host that file URLs start with.
  void set_empty_host() {
    out_ += "//";
    set_null_host();
    url_.has_host_ = true;
  }

  // "Set url's scheme to base's scheme."
  void copy_scheme_from_base() {
    out_.assign(base_->href_, 0, base_->scheme_end_ + 1);
    url_.scheme_end_ = base_->scheme_end_;
    type_ = static_cast<SchemeType>(base_->scheme_type_);
  }
  // "Set url's username to base's username, url's password to base's password, url's host to
  // base's host, url's port to base's port."
  void copy_authority_from_base() {
    if (!base_->has_host_) {
      set_null_host();
      return;
    }
    const std::uint32_t from = base_->scheme_end_ + 1;
    const std::uint32_t shift = here() - from;
    out_.append(base_->href_, from, base_->path_start_ - from);
    url_.has_host_ = true;
    url_.username_start_ = base_->username_start_ + shift;
    url_.username_end_ = base_->username_end_ + shift;
    url_.password_start_ = base_->password_start_ + shift;
    url_.password_end_ = base_->password_end_ + shift;
    url_.host_start_ = base_->host_start_ + shift;
    url_.host_end_ = base_->host_end_ + shift;
    url_.port_ = base_->port_;
  }
  // "Set url's host to base's host", for file URLs, which have no credentials or port.
  void copy_file_host_from_base() {
    out_.append(base_->hostname());
    url_.host_end_ = here();
  }
  // "Url's path to a clone of base's path."
  void copy_path_from_base() {
    start_path();
    out_.append(base_->href_, base_->path_start_, base_->path_end() - base_->path_start_);
  }
  // "Url's query to base's query."
  void copy_query_from_base() {
    if (base_->query_start_ == Url::kNone)
      return;
    const std::uint32_t end = base_->fragment_start_ != Url::kNone
                                  ? base_->fragment_start_
                                  : static_cast<std::uint32_t>(base_->href_.size());
    url_.query_start_ = here();
    out_.append(base_->href_, base_->query_start_, end - base_->query_start_);
  }
  bool base_is_file() const {
    return base_ != nullptr && static_cast<SchemeType>(base_->scheme_type_) == SchemeType::kFile;
  }

  // "To shorten a url's path: let path be url's path. If url's scheme is "file", path's size
  // is 1, and path[0] is a normalized Windows drive letter, then return. Remove path's last
  // item, if any."
  void shorten_path() {
    const std::string_view path = std::string_view(out_).substr(url_.path_start_);
    if (type_ == SchemeType::kFile && path.size() == 3 &&
        is_normalized_windows_drive_letter(path.substr(1))) {
      return;
    }
    const std::size_t last = path.rfind('/');
    if (last != std::string_view::npos)
      out_.resize(url_.path_start_ + last);
  }

  // The serializer's one step that is not a plain concatenation, and the offsets of a URL
  // without a host.
  void finish() {
    if (!url_.has_host_) {
      const std::uint32_t after_scheme = url_.scheme_end_ + 1;
      url_.username_start_ = url_.username_end_ = after_scheme;
      url_.password_start_ = url_.password_end_ = after_scheme;
      url_.host_start_ = url_.host_end_ = after_scheme;
      // "If url's host is null, url does not have an opaque path, url's path's size is
      // greater than 1, and url's path[0] is the empty string, then append U+002F (/)
      // followed by U+002E (.) to output." Without it the path would read as an authority.
      if (!url_.has_opaque_path_ && out_.size() >= url_.path_start_ + 2u &&
          out_[url_.path_start_] == '/' && out_[url_.path_start_ + 1] == '/') {
        out_.insert(url_.path_start_, "/.");
        url_.path_start_ += 2;
        if (url_.query_start_ != Url::kNone)
          url_.query_start_ += 2;
        if (url_.fragment_start_ != Url::kNone)
          url_.fragment_start_ += 2;
      }
    }
    url_.scheme_type_ = static_cast<std::uint8_t>(type_);
  }

  // --- The states ------------------------------------------------------------------------

  State scheme_start_state() {
    // "If c is an ASCII alpha, append c, lowercased, to buffer, and set state to scheme
    // state. Otherwise, if state override is not given, set state to no scheme state and
    // decrease pointer by 1."
    if (c() != kEof && is(in_[p_], kAlpha))
      return State::kScheme;
    return State::kNoScheme;
  }

  State scheme_state() {
    // "If c is an ASCII alphanumeric, U+002B (+), U+002D (-), or U+002E (.), append c,
    // lowercased, to buffer."
    std::size_t end = p_;
    while (end < in_.size() && is(in_[end], kSchemeChar))
      ++end;
    // "Otherwise, if state override is not given, set buffer to the empty string, state to no
    // scheme state, and start over (from the first code point in input)."
    if (at(end) != ':') {
      p_ = 0;
      return State::kNoScheme;
    }
    // "Otherwise, if c is U+003A (:), then: ... set url's scheme to buffer."
    out_.append(in_.substr(p_, end - p_));
    lower_in_place(out_.data(), out_.data() + out_.size());
    url_.scheme_end_ = here();
    out_ += ':';
    type_ = scheme_type(url_.scheme());
    p_ = end + 1;
    // "If url's scheme is "file", then: ... set state to file state."
    if (type_ == SchemeType::kFile)
      return State::kFile;
    // "Otherwise, if url is special, base is non-null, and base's scheme is url's scheme:
    // ... set state to special relative or authority state."
    if (special() && base_ != nullptr && base_->scheme() == url_.scheme()) {
      return State::kSpecialRelativeOrAuthority;
    }
    // "Otherwise, if url is special, set state to special authority slashes state."
    if (special())
      return State::kSpecialAuthoritySlashes;
    // "Otherwise, if remaining starts with an U+002F (/), set state to path or authority
    // state and increase pointer by 1."
    if (c() == '/') {
      ++p_;
      return State::kPathOrAuthority;
    }
    // "Otherwise, set url's path to the empty string and set state to opaque path state."
    url_.has_opaque_path_ = true;
    start_path();
    return State::kOpaquePath;
  }

  State no_scheme_state() {
    const bool opaque_base = base_ != nullptr && base_->has_opaque_path_;
    // "If base is null, or base has an opaque path and c is not U+0023 (#),
    // missing-scheme-non-relative-URL validation error, return failure."
    if (base_ == nullptr || (opaque_base && c() != '#'))
      return State::kFailure;
    // "Otherwise, if base has an opaque path and c is U+0023 (#), set url's scheme to base's
    // scheme, url's path to base's path, url's query to base's query, url's fragment to the
    // empty string, and set state to fragment state."
    if (opaque_base) {
      copy_scheme_from_base();
      set_null_host();
      url_.has_opaque_path_ = true;
      copy_path_from_base();
      copy_query_from_base();
      begin_fragment();
      ++p_;
      return State::kFragment;
    }
    // "Otherwise, if base's scheme is not "file", set state to relative state and decrease
    // pointer by 1. Otherwise, set state to file state and decrease pointer by 1."
    return base_is_file() ? State::kFile : State::kRelative;
  }

  State special_relative_or_authority_state() {
    // "If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
    // authority ignore slashes state and increase pointer by 1."
    if (c() == '/' && at(p_ + 1) == '/') {
      p_ += 2;
      return State::kSpecialAuthorityIgnoreSlashes;
    }
    // "Otherwise, special-scheme-missing-following-solidus validation error, set state to
    // relative state and decrease pointer by 1."
    return State::kRelative;
  }

  State path_or_authority_state() {
    // "If c is U+002F (/), then set state to authority state."
    if (c() == '/') {
      ++p_;
      return State::kAuthority;
    }
    // "Otherwise, set state to path state, and decrease pointer by 1."
    set_null_host();
    start_path();
    return State::kPath;
  }

  State relative_state() {
    // "Assert: base's scheme is not "file". Set url's scheme to base's scheme."
    copy_scheme_from_base();
    // "If c is U+002F (/), then set state to relative slash state. Otherwise, if url is
    // special and c is U+005C (\), invalid-reverse-solidus validation error, set state to
    // relative slash state."
    if (c() == '/' || (special() && c() == '\\')) {
      ++p_;
      return State::kRelativeSlash;
    }
    // "Otherwise: set url's username to base's username, url's password to base's password,
    // url's host to base's host, url's port to base's port, url's path to a clone of base's
    // path, and url's query to base's query."
    copy_authority_from_base();
    copy_path_from_base();
    // "If c is U+003F (?), then set url's query to the empty string, and state to query
    // state."
    if (c() == '?') {
      begin_query();
      ++p_;
      return State::kQuery;
    }
    // "Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to
    // fragment state."
    if (c() == '#') {
      copy_query_from_base();
      begin_fragment();
      ++p_;
      return State::kFragment;
    }
    // "Otherwise, if c is not the EOF code point: set url's query to null, shorten url's
    // path, set state to path state and decrease pointer by 1."
    if (c() != kEof) {
      shorten_path();
      return State::kPath;
    }
    copy_query_from_base();
    return State::kDone;
  }

  State relative_slash_state() {
    // "If url is special and c is U+002F (/) or U+005C (\), then: ... set state to special
    // authority ignore slashes state."
    if (special() && (c() == '/' || c() == '\\')) {
      ++p_;
      return State::kSpecialAuthorityIgnoreSlashes;
    }
    // "Otherwise, if c is U+002F (/), then set state to authority state."
    if (c() == '/') {
      ++p_;
      return State::kAuthority;
    }
    // "Otherwise, set url's username to base's username, url's password to base's password,
    // url's host to base's host, url's port to base's port, state to path state, and then,
    // decrease pointer by 1."
    copy_authority_from_base();
    start_path();
    return State::kPath;
  }

  State special_authority_slashes_state() {
    // "If c is U+002F (/) and remaining starts with U+002F (/), then set state to special
    // authority ignore slashes state and increase pointer by 1. Otherwise,
    // special-scheme-missing-following-solidus validation error, set state to special
    // authority ignore slashes state and decrease pointer by 1."
    if (c() == '/' && at(p_ + 1) == '/')
      p_ += 2;
    return State::kSpecialAuthorityIgnoreSlashes;
  }

  State special_authority_ignore_slashes_state() {
    // "If c is neither U+002F (/) nor U+005C (\), then set state to authority state and
    // decrease pointer by 1. Otherwise, special-scheme-missing-following-solidus validation
    // error."
    while (c() == '/' || c() == '\\')
      ++p_;
    return State::kAuthority;
  }

  State authority_state() {
    out_ += "//";
    url_.has_host_ = true;
    url_.username_start_ = here();
    // One scan finds the end of the authority, its last "@" and, unless brackets make the
    // host state look for itself, the ":" that ends the host.
    const char* const data = in_.data();
    const char* const stop = data + in_.size();
    const char* cursor = data + p_;
    std::size_t at_sign = std::string_view::npos;
    host_end_ = std::string_view::npos;
    bool brackets = false;
    for (;; ++cursor) {
      cursor = find_authority_delimiter(cursor, data, stop);
      if (cursor == stop || ends_authority(*cursor))
        break;
      const std::size_t index = static_cast<std::size_t>(cursor - data);
      if (*cursor == '@') {
        at_sign = index - p_;
        host_end_ = std::string_view::npos;
      } else if (*cursor == ':') {
        if (host_end_ == std::string_view::npos)
          host_end_ = index;
      } else if (*cursor == '[' || *cursor == ']') {
        brackets = true;
      }
    }
    const std::size_t end = static_cast<std::size_t>(cursor - data);
    authority_end_ = end;
    if (host_end_ == std::string_view::npos)
      host_end_ = end;
    if (brackets)
      host_end_ = std::string_view::npos;
    // "If c is U+0040 (@), then: ... if atSignSeen is true, then prepend "%40" to buffer. ...
    // For each codePoint in buffer: if codePoint is U+003A (:) and passwordTokenSeen is
    // false, then set passwordTokenSeen to true and continue. ... UTF-8 percent-encode
    // codePoint using the userinfo percent-encode set" into the password once
    // passwordTokenSeen is true, into the username before. Taken together: everything
    // before the last "@" is the user information, split at its first ":".
    if (at_sign == std::string_view::npos) {
      url_.username_end_ = url_.password_start_ = url_.password_end_ = here();
      return State::kHost;
    }
    const std::string_view userinfo = in_.substr(p_, at_sign);
    const std::size_t colon = userinfo.find(':');
    append_percent_encoded(out_, userinfo.substr(0, colon), kUserinfoSet);
    url_.username_end_ = url_.password_start_ = url_.password_end_ = here();
    if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
      out_ += ':';
      url_.password_start_ = here();
      append_percent_encoded(out_, userinfo.substr(colon + 1), kUserinfoSet);
      url_.password_end_ = here();
    }
    // The serializer writes "@" only when the URL includes credentials.
    if (url_.username_end_ > url_.username_start_ || url_.password_end_ > url_.password_start_) {
      out_ += '@';
    }
    // "Otherwise, if c is the EOF code point, U+002F (/), U+003F (?), or U+0023 (#); or url
    // is special and c is U+005C (\): if atSignSeen is true and buffer is the empty string,
    // host-missing validation error, return failure. Decrease pointer by buffer's code point
    // length + 1, set buffer to the empty string, and set state to host state."
    p_ += at_sign + 1;
    if (p_ == end)
      return State::kFailure;
    return State::kHost;
  }

  State host_state() {
    // The authority state found where the authority ends; within it only ":" ends the host,
    // and it found that ":" too unless there are brackets to honour.
    std::size_t end = host_end_;
    if (end == std::string_view::npos) {
      bool inside_brackets = false;
      for (end = p_; end < authority_end_; ++end) {
        const char ch = in_[end];
        if (ch == ':' && !inside_brackets)
          break;
        // "If c is U+005B ([), then set insideBrackets to true. If c is U+005D (]), then set
        // insideBrackets to false. Append c to buffer."
        if (ch == '[')
          inside_brackets = true;
        if (ch == ']')
          inside_brackets = false;
      }
    }
    const std::string_view buffer = in_.substr(p_, end - p_);
    const bool to_port = at(end) == ':';
    // "Otherwise, if c is U+003A (:) and insideBrackets is false, then: if buffer is the
    // empty string, host-missing validation error, return failure." And at the end of the
    // authority: "if url is special and buffer is the empty string, host-missing validation
    // error, return failure."
    if (buffer.empty() && (to_port || special()))
      return State::kFailure;
    // "Let host be the result of host parsing buffer with url is not special. If host is
    // failure, then return failure. Set url's host to host, buffer to the empty string, and
    // state to port state" (after ":") or "path start state".
    url_.host_start_ = here();
    if (!parse_host(buffer, special() ? HostSyntax::kDomain : HostSyntax::kOpaque, out_)) {
      return State::kFailure;
    }
    url_.host_end_ = here();
    p_ = to_port ? end + 1 : end;
    return to_port ? State::kPort : State::kPathStart;
  }

  State port_state() {
    // "If c is an ASCII digit, append c to buffer." The value saturates above 2^16 - 1.
    std::size_t end = p_;
    std::uint32_t port = 0;
    while (end < in_.size() && is(in_[end], kDigit)) {
      port = port * 10 + static_cast<std::uint32_t>(in_[end] - '0');
      if (port > 65536)
        port = 65536;
      ++end;
    }
    // "Otherwise, if one of the following is true: c is the EOF code point, U+002F (/),
    // U+003F (?), or U+0023 (#); url is special and c is U+005C (\) ... Otherwise,
    // port-invalid validation error, return failure."
    if (end < in_.size() && !ends_authority(in_[end]))
      return State::kFailure;
    if (end > p_) {
      // "If port is greater than 2^16 − 1, port-out-of-range validation error, return
      // failure."
      if (port > 65535)
        return State::kFailure;
      // "Set url's port to null, if port is url's scheme's default port; otherwise to port."
      if (static_cast<int>(port) != default_port(type_)) {
        char digits[6];
        char* first = digits + sizeof digits;
        std::uint32_t rest = port;
        do {
          *--first = static_cast<char>('0' + rest % 10);
          rest /= 10;
        } while (rest != 0);
        out_ += ':';
        out_.append(first, static_cast<std::size_t>(digits + sizeof digits - first));
        url_.port_ = static_cast<std::int32_t>(port);
      }
    }
    // "Set state to path start state and decrease pointer by 1."
    p_ = end;
    return State::kPathStart;
  }

  State file_state() {
    // "Set url's scheme to "file". Set url's host to the empty string."
    if (out_.empty()) {
      out_ = "file:";
      url_.scheme_end_ = 4;
    }
    type_ = SchemeType::kFile;
    set_empty_host();
    // "If c is U+002F (/) or U+005C (\), then: ... set state to file slash state."
    if (c() == '/' || c() == '\\') {
      ++p_;
      return State::kFileSlash;
    }
    // "Otherwise, if base is non-null and base's scheme is "file":"
    if (base_is_file()) {
      // "Set url's host to base's host, url's path to a clone of base's path, and url's query
      // to base's query."
      copy_file_host_from_base();
      copy_path_from_base();
      // "If c is U+003F (?), then set url's query to the empty string and state to query
      // state."
      if (c() == '?') {
        begin_query();
        ++p_;
        return State::kQuery;
      }
      // "Otherwise, if c is U+0023 (#), set url's fragment to the empty string and state to
      // fragment state."
      if (c() == '#') {
        copy_query_from_base();
        begin_fragment();
        ++p_;
        return State::kFragment;
      }
      // "Otherwise, if c is not the EOF code point: set url's query to null. If the code
      // point substring from pointer to the end of input does not start with a Windows
      // drive letter, then shorten url's path. Otherwise: ... set url's path to « ». Set
      // state to path state and decrease pointer by 1."
      if (c() != kEof) {
        if (!starts_with_windows_drive_letter(in_.substr(p_))) {
          shorten_path();
        } else {
          out_.resize(url_.path_start_);
        }
        return State::kPath;
      }
      copy_query_from_base();
      return State::kDone;
    }
    // "Otherwise, set state to path state, and decrease pointer by 1."
    start_path();
    return State::kPath;
  }

  State file_slash_state() {
    // "If c is U+002F (/) or U+005C (\), then: ... set state to file host state."
    if (c() == '/' || c() == '\\') {
      ++p_;
      return State::kFileHost;
    }
    // "Otherwise: if base is non-null and base's scheme is "file", then: set url's host to
    // base's host. If the code point substring from pointer to the end of input does not
    // start with a Windows drive letter and base's path[0] is a normalized Windows drive
    // letter, then append base's path[0] to url's path."
    if (base_is_file()) {
      copy_file_host_from_base();
      start_path();
      const std::string_view base_path =
          std::string_view(base_->href_)
              .substr(base_->path_start_, base_->path_end() - base_->path_start_);
      if (!starts_with_windows_drive_letter(in_.substr(p_)) && base_path.size() >= 3 &&
          is_normalized_windows_drive_letter(base_path.substr(1, 2)) &&
          (base_path.size() == 3 || base_path[3] == '/')) {
        out_.append(base_path.substr(0, 3));
      }
    } else {
      start_path();
    }
    // "Set state to path state, and decrease pointer by 1."
    return State::kPath;
  }

  State file_host_state() {
    // "If c is the EOF code point, U+002F (/), U+005C (\), U+003F (?), or U+0023 (#), then
    // decrease pointer by 1 and then: ... Otherwise, append c to buffer."
    std::size_t end = p_;
    while (end < in_.size() && in_[end] != '/' && in_[end] != '\\' && in_[end] != '?' &&
           in_[end] != '#') {
      ++end;
    }
    const std::string_view buffer = in_.substr(p_, end - p_);
    p_ = end;
    // "If state override is not given and buffer is a Windows drive letter,
    // file-invalid-Windows-drive-letter-host validation error, set state to path state."
    // The buffer is not reset: it becomes the start of the path's first segment.
    if (is_windows_drive_letter(buffer)) {
      start_path();
      carried_ = buffer;
      return State::kPath;
    }
    // "Otherwise, if buffer is the empty string, then: set url's host to the empty string
    // ... set state to path start state."
    if (buffer.empty())
      return State::kPathStart;
    // "Otherwise, run these steps: let host be the result of host parsing buffer with url is
    // not special. If host is failure, then return failure. If host is "localhost", then set
    // host to the empty string. ... Set url's host to host, buffer to the empty string and
    // state to path start state."
    if (!parse_host(buffer, HostSyntax::kDomain, out_))
      return State::kFailure;
    if (std::string_view(out_).substr(url_.host_start_) == "localhost") {
      out_.resize(url_.host_start_);
    }
    url_.host_end_ = here();
    return State::kPathStart;
  }

  State path_start_state() {
    start_path();
    // "If url is special, then: ... set state to path state. If c is neither U+002F (/) nor
    // U+005C (\), then decrease pointer by 1."
    if (special()) {
      if (c() == '/' || c() == '\\')
        ++p_;
      return State::kPath;
    }
    // "Otherwise, if state override is not given and c is U+003F (?), set url's query to the
    // empty string and state to query state."
    if (c() == '?') {
      begin_query();
      ++p_;
      return State::kQuery;
    }
    // "Otherwise, if state override is not given and c is U+0023 (#), set url's fragment to
    // the empty string and state to fragment state."
    if (c() == '#') {
      begin_fragment();
      ++p_;
      return State::kFragment;
    }
    // "Otherwise, if c is not the EOF code point: set state to path state. If c is not
    // U+002F (/), then decrease pointer by 1."
    if (c() != kEof) {
      if (c() == '/')
        ++p_;
      return State::kPath;
    }
    return State::kDone;
  }

  // Each turn of the loop is one path segment: "/" and the segment are written to the output
  // and then judged there, where the standard judges its buffer.
  State path_state() {
    while (true) {
      const std::size_t slash = out_.size();
      out_ += '/';
      if (!carried_.empty()) {
        out_.append(carried_);
        carried_ = {};
      }
      // "Otherwise: ... UTF-8 percent-encode c using the path percent-encode set and append
      // the result to buffer." One scan finds both the bytes to encode and the segment's end
      // ("?" and "#" are in the set).
      const char* const data = in_.data();
      const std::size_t size = in_.size();
      std::size_t i = p_;
      while (true) {
        const std::size_t run = i;
        i = static_cast<std::size_t>(find_path_set_or_slash(data + i, data, data + size) - data);
        out_.append(data + run, i - run);
        if (i == size)
          break;
        const char ch = data[i];
        if (ch == '/' || ch == '?' || ch == '#' || (ch == '\\' && special()))
          break;
        if (ch == '\\') {
          out_ += ch;
        } else {
          append_percent_encoded_byte(out_, static_cast<unsigned char>(ch));
        }
        ++i;
      }
      p_ = i;
      // "If one of the following is true: c is the EOF code point or U+002F (/); url is
      // special and c is U+005C (\); state override is not given and c is U+003F (?) or
      // U+0023 (#); then:"
      const int terminator = c();
      const bool slash_follows = terminator == '/' || (terminator == '\\' && special());
      const std::string_view segment = std::string_view(out_).substr(slash + 1);
      const bool may_be_dots =
          !segment.empty() && segment.size() <= 6 && (segment[0] == '.' || segment[0] == '%');
      if (may_be_dots && is_double_dot(segment)) {
        // "If buffer is a double-dot URL path segment, then: shorten url's path. If neither c
        // is U+002F (/), nor url is special and c is U+005C (\), append the empty string to
        // url's path."
        out_.resize(slash);
        shorten_path();
        if (!slash_follows)
          out_ += '/';
      } else if (may_be_dots && is_single_dot(segment)) {
        // "Otherwise, if buffer is a single-dot URL path segment and if neither c is U+002F
        // (/), nor url is special and c is U+005C (\), append the empty string to url's
        // path."
        out_.resize(slash);
        if (!slash_follows)
          out_ += '/';
      } else if (type_ == SchemeType::kFile && slash == url_.path_start_ &&
                 is_windows_drive_letter(segment)) {
        // "Otherwise, if buffer is not a single-dot URL path segment, then: if url's scheme
        // is "file", url's path is empty, and buffer is a Windows drive letter, then replace
        // the second code point in buffer with U+003A (:). Append buffer to url's path."
        out_[slash + 2] = ':';
      }
      if (slash_follows) {
        ++p_;
        continue;
      }
      // "If c is U+003F (?), then set url's query to the empty string and state to query
      // state. If c is U+0023 (#), then set url's fragment to the empty string and state to
      // fragment state."
      if (terminator == '?') {
        begin_query();
        ++p_;
        return State::kQuery;
      }
      if (terminator == '#') {
        begin_fragment();
        ++p_;
        return State::kFragment;
      }
      return State::kDone;
    }
  }

  State opaque_path_state() {
    std::size_t end = p_;
    while (end < in_.size() && in_[end] != '?' && in_[end] != '#')
      ++end;
    std::string_view text = in_.substr(p_, end - p_);
    // "If c is U+0020 SPACE: if remaining starts with U+003F (?) or U+0023 (#), then append
    // "%20" to url's path; otherwise append U+0020 SPACE to url's path." Only the last space
    // of the run can be followed by one of them.
    const bool escape_last_space = end < in_.size() && !text.empty() && text.back() == ' ';
    if (escape_last_space)
      text.remove_suffix(1);
    // "Otherwise, if c is not the EOF code point: UTF-8 percent-encode c using the C0 control
    // percent-encode set and append the result to url's path."
    append_percent_encoded(out_, text, kC0ControlSet);
    if (escape_last_space)
      out_ += "%20";
    p_ = end;
    // "If c is U+003F (?), then set url's query to the empty string and state to query
    // state. Otherwise, if c is U+0023 (#), then set url's fragment to the empty string and
    // state to fragment state."
    if (c() == '?') {
      begin_query();
      ++p_;
      return State::kQuery;
    }
    if (c() == '#') {
      begin_fragment();
      ++p_;
      return State::kFragment;
    }
    return State::kDone;
  }

  State query_state() {
    // "If ... c is U+0023 (#), or c is the EOF code point, then: let queryPercentEncodeSet be
    // the special-query percent-encode set if url is special; otherwise the query
    // percent-encode set. Percent-encode after encoding, with encoding, buffer, and
    // queryPercentEncodeSet, and append the result to url's query."
    // Both sets contain "#", so one scan finds the bytes to encode and the query's end.
    const std::uint8_t set = special() ? kSpecialQuerySet : kQuerySet;
    const char* const data = in_.data();
    const std::size_t size = in_.size();
    std::size_t i = p_;
    while (true) {
      const std::size_t run = i;
      while (i < size && !in_set(data[i], set))
        ++i;
      out_.append(data + run, i - run);
      if (i == size || data[i] == '#')
        break;
      append_percent_encoded_byte(out_, static_cast<unsigned char>(data[i]));
      ++i;
    }
    p_ = i;
    // "If c is U+0023 (#), then set url's fragment to the empty string and state to fragment
    // state."
    if (c() == '#') {
      begin_fragment();
      ++p_;
      return State::kFragment;
    }
    return State::kDone;
  }

  State fragment_state() {
    // "If c is not the EOF code point: ... UTF-8 percent-encode c using the fragment
    // percent-encode set and append the result to url's fragment."
    append_percent_encoded(out_, in_.substr(p_), kFragmentSet);
    p_ = in_.size();
    return State::kDone;
  }

  std::string_view in_;
  std::size_t p_ = 0;  // "pointer"
  const Url* base_;
  Url url_;
  std::string& out_;  // url_'s href, written as the states run
  SchemeType type_ = SchemeType::kNotSpecial;
  // The file host state's Windows drive letter, handed to the path state as its buffer.
  std::string_view carried_;
  // Set by the authority state for the host state: where the authority ends, and where the
  // host ends (npos when the host state has to find it).
  std::size_t authority_end_ = 0;
  std::size_t host_end_ = 0;
};

}  // namespace detail

std::string Url::host() const {
  if (port_ < 0)
    return std::string(hostname());
  return std::string(slice(host_start_, path_start_));
}

std::string_view Url::port() const {
  if (port_ < 0)
    return {};
  return slice(host_end_ + 1, path_start_);
}

std::string Url::search() const {
  if (query_start_ == kNone)
    return {};
  const std::uint32_t end =
      fragment_start_ != kNone ? fragment_start_ : static_cast<std::uint32_t>(href_.size());
  // "If this's URL's query is either null or the empty string, then return the empty string."
  if (end - query_start_ <= 1)
    return {};
  return std::string(slice(query_start_, end));
}

std::string Url::hash() const {
  // "If this's URL's fragment is either null or the empty string, then return the empty
  // string."
  if (fragment_start_ == kNone || href_.size() - fragment_start_ <= 1)
    return {};
  return href_.substr(fragment_start_);
}

std::string Url::origin() const {
  using detail::SchemeType;
  switch (static_cast<SchemeType>(scheme_type_)) {
    // "ftp", "http", "https", "ws", "wss": "Return the tuple origin (url's scheme, url's
    // host, url's port, null)", serialized as scheme "://" host [":" port].
    case SchemeType::kFtp:
    case SchemeType::kHttp:
    case SchemeType::kHttps:
    case SchemeType::kWs:
    case SchemeType::kWss: {
      std::string origin(href_, 0, scheme_end_ + 1);
      origin += "//";
      origin += host();
      return origin;
    }
    default:
      break;
  }
  // "blob": "Let pathURL be the result of parsing the result of URL path serializing url. If
  // pathURL is failure, then return a new opaque origin. If pathURL's scheme is "http",
  // "https", or "file", then return pathURL's origin." A file origin is opaque here, so only
  // http and https give a tuple.
  if (scheme() == "blob") {
    const auto inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return inner->origin();
    }
  }
  return "null";
}

std::optional<Url> parse(std::string_view input, const Url* base) {
  // The offsets are 32-bit, and the output can be several times the input (an ill-formed
  // byte becomes "%EF%BF%BD"; IDNA mapping can turn one code point into many). Inputs of up
  // to 64 MiB, with their base, always fit; browsers refuse URLs far shorter than that.
  constexpr std::size_t kLongest = std::size_t{64} << 20;
  if (input.size() + (base != nullptr ? base->href().size() : 0) > kLongest)
    return std::nullopt;
  if (auto simple = detail::Parser::parse_simple(input))
    return simple;
  std::string scratch;
  const std::string_view cleaned = detail::preprocess(input, scratch);
  return detail::Parser(cleaned, base).run();
}

}  // namespace velmor::url
