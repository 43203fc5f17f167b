// Character classes and percent-encode sets of the WHATWG URL Standard, as constant tables
// indexed by byte. Bytes from 0x80 up are the pieces of UTF-8 sequences: they belong to every
// percent-encode set, and percent-encoding them byte by byte is UTF-8 percent-encoding.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmor::url::detail {

// One bit per percent-encode set. Each set of the standard is built from a smaller one by
// adding code points; the table gives every byte the bits of all the sets it belongs to.
enum EncodeSet : std::uint8_t {
  kC0ControlSet = 1 << 0,
  kFragmentSet = 1 << 1,
  kQuerySet = 1 << 2,
  kSpecialQuerySet = 1 << 3,
  kPathSet = 1 << 4,
  kUserinfoSet = 1 << 5,
  kComponentSet = 1 << 6,
  // Not a set of the standard: the path percent-encode set with "/" and "\", so that the
  // path state finds the bytes to encode and the end of a segment with one look-up.
  kPathSetOrSlash = 1 << 7,
};

// Character classes used by the parser's states and the host parser.
enum CharClass : std::uint16_t {
  kAlpha = 1 << 0,
  kDigit = 1 << 1,
  kHexDigit = 1 << 2,
  kSchemeChar = 1 << 3,           // ASCII alphanumeric, "+", "-" or "."
  kForbiddenHost = 1 << 4,        // forbidden host code point
  kForbiddenDomain = 1 << 5,      // forbidden domain code point
  kC0ControlOrSpace = 1 << 6,     // trimmed from both ends of the input
  kAsciiTabOrNewline = 1 << 7,    // removed from anywhere in the input
  kUpperAlpha = 1 << 8,           // lowered in schemes and domains
  kNonAscii = 1 << 9,             // a byte of a multi-byte UTF-8 sequence
  kPercentSign = 1 << 10,         // starts a percent-encoded byte
  kHyphen = 1 << 11,              // needed by a Punycode label's "xn--"
  kAuthorityDelimiter = 1 << 12,  // "/", "?", "#", "\", "@", ":", "[" or "]"
  kPlainHost = 1 << 13,           // ASCII alphanumeric, "-", "." or "_"
};

namespace tables {

constexpr void add(std::array<std::uint8_t, 256>& t, std::string_view chars, std::uint8_t bits) {
  for (char c : chars)
    t[static_cast<unsigned char>(c)] |= bits;
}

constexpr std::array<std::uint8_t, 256> make_encode_sets() {
  std::array<std::uint8_t, 256> t{};
  constexpr std::uint8_t query_and_above =
      kQuerySet | kSpecialQuerySet | kPathSet | kUserinfoSet | kComponentSet;
  constexpr std::uint8_t path_and_above = kPathSet | kUserinfoSet | kComponentSet;
  // "The C0 control percent-encode set are the C0 controls and all code points greater than
  // U+007E (~)." Every other set contains it.
  for (int c = 0; c < 0x20; ++c)
    t[c] = 0x7F;
  for (int c = 0x7F; c < 0x100; ++c)
    t[c] = 0x7F;
  // "The fragment percent-encode set is the C0 control percent-encode set and U+0020 SPACE,
  // U+0022 ("), U+003C (<), U+003E (>), and U+0060 (`)."
  add(t, " \"<>`", kFragmentSet);
  // "The query percent-encode set is the C0 control percent-encode set and U+0020 SPACE,
  // U+0022 ("), U+0023 (#), U+003C (<), and U+003E (>)."
  add(t, " \"#<>", query_and_above);
  // "The special-query percent-encode set is the query percent-encode set and U+0027 (')."
  add(t, "'", kSpecialQuerySet);
  // "The path percent-encode set is the query percent-encode set and U+003F (?), U+005E (^),
  // U+0060 (`), U+007B ({), and U+007D (})."
  add(t, "?^`{}", path_and_above);
  for (int c = 0; c < 0x100; ++c) {
    if ((t[c] & kPathSet) != 0)
      t[c] |= kPathSetOrSlash;
  }
  add(t, "/\\", kPathSetOrSlash);
  // "The userinfo percent-encode set is the path percent-encode set and U+002F (/), U+003A (:),
  // U+003B (;), U+003D (=), U+0040 (@), U+005B ([) to U+005E (^), inclusive, and U+007C (|)."
  add(t, "/:;=@[\\]^|", kUserinfoSet | kComponentSet);
  // "The component percent-encode set is the userinfo percent-encode set and U+0024 ($) to
  // U+0026 (&), inclusive, U+002B (+), and U+002C (,)."
  add(t, "$%&+,", kComponentSet);
  return t;
}

constexpr void add(std::array<std::uint16_t, 256>& t, std::string_view chars, std::uint16_t bits) {
  for (char c : chars)
    t[static_cast<unsigned char>(c)] |= bits;
}

constexpr std::array<std::uint16_t, 256> make_char_classes() {
  std::array<std::uint16_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c)
    t[c] |= kAlpha | kSchemeChar;
  for (int c = 'A'; c <= 'Z'; ++c)
    t[c] |= kAlpha | kSchemeChar | kUpperAlpha;
  for (int c = 0x80; c < 0x100; ++c)
    t[c] |= kNonAscii;
  add(t, "%", kPercentSign);
  add(t, "-", kHyphen);
  add(t, "/?#\\@:[]", kAuthorityDelimiter);
  for (int c = '0'; c <= '9'; ++c)
    t[c] |= kDigit | kHexDigit | kSchemeChar;
  add(t, "abcdefABCDEF", kHexDigit);
  add(t, "+-.", kSchemeChar);
  for (int c = 0; c < 0x80; ++c) {
    if ((t[c] & (kAlpha | kDigit)) != 0)
      t[c] |= kPlainHost;
  }
  add(t, "-._", kPlainHost);
  // "A forbidden host code point is U+0000 NULL, U+0009 TAB, U+000A LF, U+000D CR, U+0020
  // SPACE, U+0023 (#), U+002F (/), U+003A (:), U+003C (<), U+003E (>), U+003F (?), U+0040 (@),
  // U+005B ([), U+005C (\), U+005D (]), U+005E (^), or U+007C (|)."
  add(t, std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17), kForbiddenHost | kForbiddenDomain);
  // "A forbidden domain code point is a forbidden host code point, a C0 control, U+0025 (%),
  // or U+007F DELETE."
  for (int c = 0; c < 0x20; ++c)
    t[c] |= kForbiddenDomain;
  add(t, "%\x7F", kForbiddenDomain);
  for (int c = 0; c <= 0x20; ++c)
    t[c] |= kC0ControlOrSpace;
  add(t, "\t\n\r", kAsciiTabOrNewline);
  return t;
}

}  // namespace tables

inline constexpr std::array<std::uint8_t, 256> kEncodeSets = tables::make_encode_sets();
inline constexpr std::array<std::uint16_t, 256> kCharClasses = tables::make_char_classes();

constexpr bool in_set(char c, std::uint8_t set) {
  return (kEncodeSets[static_cast<unsigned char>(c)] & set) != 0;
}
constexpr bool is(char c, std::uint16_t char_class) {
  return (kCharClasses[static_cast<unsigned char>(c)] & char_class) != 0;
}
constexpr char to_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
// True when `text`, ASCII-lowercased, is `lower`, which is lower case already.
constexpr bool lower_equals(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size())
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (to_lower(text[i]) != lower[i])
      return false;
  }
  return true;
}
inline void lower_in_place(char* begin, char* end) {
  for (; begin != end; ++begin)
    *begin = to_lower(*begin);
}

// Spot checks that the sets were built as the standard defines them.
static_assert(in_set('\x1F', kC0ControlSet) && in_set('\x7F', kC0ControlSet));
static_assert(!in_set(' ', kC0ControlSet) && in_set(' ', kFragmentSet));
static_assert(in_set('`', kFragmentSet) && !in_set('`', kQuerySet) && in_set('`', kPathSet));
static_assert(in_set('\'', kSpecialQuerySet) && !in_set('\'', kQuerySet));
static_assert(!in_set('\'', kPathSet) && !in_set('\'', kComponentSet));
static_assert(in_set('^', kPathSet) && !in_set('|', kPathSet) && in_set('|', kUserinfoSet));
static_assert(in_set('%', kComponentSet) && !in_set('%', kUserinfoSet));
static_assert(in_set('/', kPathSetOrSlash) && in_set('#', kPathSetOrSlash) &&
              !in_set('|', kPathSetOrSlash) && !in_set('/', kPathSet));
static_assert(is('\0', kForbiddenHost) && !is('%', kForbiddenHost) && is('%', kForbiddenDomain));

inline constexpr char kUpperHex[] = "0123456789ABCDEF";

inline void append_percent_encoded_byte(std::string& out, unsigned char byte) {
  const char escaped[3] = {'%', kUpperHex[byte >> 4], kUpperHex[byte & 0xF]};
  out.append(escaped, 3);
}

// UTF-8 percent-encodes `text` with `set` and appends the result. Runs of bytes outside the
// set are copied in one append, which is the common case for every component.
inline void append_percent_encoded(std::string& out, std::string_view text, std::uint8_t set) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* run = p;
    while (p < end && !in_set(*p, set))
      ++p;
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end)
      break;
    append_percent_encoded_byte(out, static_cast<unsigned char>(*p));
    ++p;
  }
}

}  // namespace velmor::url::detail
