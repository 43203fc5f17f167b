// The parser's long scans, sixteen bytes at a time where SSE2 is there (every x86-64
// processor has it) and a byte at a time elsewhere and for the last few bytes. Each returns
// what the plain loop beside it would return.
#pragma once

#include <cstdint>

#include "url/tables.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmor::url::detail {

#if defined(__SSE2__)
inline __m128i load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i any_of(__m128i bytes, const char* set, int count) {
  __m128i hit = _mm_setzero_si128();
  for (int i = 0; i < count; ++i)
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(set[i])));
  return hit;
}
inline int first_bit(int mask) {
  return __builtin_ctz(static_cast<unsigned>(mask));
}
#endif

// True when some byte is 0x80 or above, or an ASCII tab or newline.
inline bool has_non_ascii_tab_or_newline(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = load16(p);
    const __m128i hit = _mm_or_si128(bytes, any_of(bytes, "\t\n\r", 3));
    if (_mm_movemask_epi8(hit) != 0)
      return true;
  }
#endif
  for (; p < end; ++p) {
    if (is(*p, kNonAscii | kAsciiTabOrNewline))
      return true;
  }
  return false;
}

// The first byte of the path percent-encode set, "/" or "\", or `end`.
inline const char* find_path_set_or_slash(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = load16(p);
    // Below U+0021 or above U+007E: the C0 controls, space, DEL and every non-ASCII byte.
    // Shifted down by 0x21, the printable bytes are 0x00 to 0x5D; the sign flip makes the
    // unsigned comparison a signed one.
    const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(0x21));
    const __m128i outside = _mm_cmpgt_epi8(_mm_xor_si128(shifted, _mm_set1_epi8(-128)),
                                           _mm_set1_epi8(static_cast<char>(0x5D ^ 0x80)));
    const __m128i hit = _mm_or_si128(outside, any_of(bytes, "\"#/<>?\\^`{}", 11));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0)
      return p + first_bit(mask);
  }
#endif
  while (p < end && !in_set(*p, kPathSetOrSlash))
    ++p;
  return p;
}

// The first of "/", "?", "#", "\", "@", ":", "[" and "]", or `end`.
inline const char* find_authority_delimiter(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const int mask = _mm_movemask_epi8(any_of(load16(p), "/?#\\@:[]", 8));
    if (mask != 0)
      return p + first_bit(mask);
  }
#endif
  while (p < end && !is(*p, kAuthorityDelimiter))
    ++p;
  return p;
}

#if defined(__SSE2__)
// Bytes for which `x` lies in [low, low + count), comparing as unsigned.
inline __m128i in_range(__m128i bytes, char low, int count) {
  const __m128i shifted =
      _mm_xor_si128(_mm_sub_epi8(bytes, _mm_set1_epi8(low)), _mm_set1_epi8(-128));
  return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(count - 128)));
}
// Outside U+0021 to U+007E: the C0 controls, space, DEL and every non-ASCII byte.
inline __m128i unprintable(__m128i bytes) {
  return _mm_andnot_si128(in_range(bytes, 0x21, 0x7E - 0x21 + 1), _mm_set1_epi8(-1));
}
#endif

// What the host of an absolute URL in its simplest form needs: the first byte that is not
// an ASCII alphanumeric, "-", "." or "_" (or `end`), and whether an upper-case letter or a
// "-" comes before it.
struct PlainHostScan {
  const char* stop;
  bool upper;
  bool hyphen;
};

inline PlainHostScan scan_plain_host(const char* p, const char* end) {
  bool upper = false;
  bool hyphen = false;
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = load16(p);
    const __m128i letter = in_range(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 26);
    const __m128i dash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'));
    // "-", "." and the digits are 0x2D to 0x39 but for "/".
    const __m128i punctuation_or_digit = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')),
                                                          in_range(bytes, '-', '9' - '-' + 1));
    const __m128i plain = _mm_or_si128(_mm_or_si128(letter, punctuation_or_digit),
                                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')));
    const int others = ~_mm_movemask_epi8(plain) & 0xFFFF;
    const int before = others != 0 ? (1 << first_bit(others)) - 1 : 0xFFFF;
    upper = upper || (_mm_movemask_epi8(in_range(bytes, 'A', 26)) & before) != 0;
    hyphen = hyphen || (_mm_movemask_epi8(dash) & before) != 0;
    if (others != 0)
      return {p + first_bit(others), upper, hyphen};
  }
#endif
  for (; p < end && is(*p, kPlainHost); ++p) {
    upper = upper || is(*p, kUpperAlpha);
    hyphen = hyphen || *p == '-';
  }
  return {p, upper, hyphen};
}

// What the path of an absolute URL in its simplest form needs: the first byte that ends the
// path or that the path state would not copy as it stands ("?", "#", "\" or a byte of the
// path percent-encode set), or `end`; and whether some "/" before it is followed by "." or
// "%", which a dot segment needs.
struct SimplePathScan {
  const char* stop;
  bool maybe_dot_segment;
};

inline SimplePathScan scan_simple_path(const char* p, const char* end) {
  bool dots = false;
  int carry = 0;  // 1 when the byte before p is "/"
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = load16(p);
    const int stops =
        _mm_movemask_epi8(_mm_or_si128(unprintable(bytes), any_of(bytes, "\"#<>?\\^`{}", 10)));
    const int slashes = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')));
    const int dot_or_percent = _mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('%'))));
    const int after_slash = dot_or_percent & ((slashes << 1) | carry);
    if (stops != 0) {
      const int before = (1 << first_bit(stops)) - 1;
      return {p + first_bit(stops), dots || (after_slash & before) != 0};
    }
    dots = dots || after_slash != 0;
    carry = (slashes >> 15) & 1;
  }
#endif
  for (; p < end; ++p) {
    const char c = *p;
    if (carry != 0 && (c == '.' || c == '%'))
      dots = true;
    if (c != '/' && in_set(c, kPathSetOrSlash))
      break;
    carry = c == '/' ? 1 : 0;
  }
  return {p, dots};
}

// The first byte outside U+0021 to U+007E or among the `count` bytes of `set` (which
// `table_set`, a percent-encode set, holds with the rest), or `end`. Used with sets that
// contain the C0 controls, space, DEL and the non-ASCII bytes, as all percent-encode sets do.
inline const char* find_unprintable_or(const char* p, const char* end, const char* set, int count,
                                       std::uint8_t table_set) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = load16(p);
    const int mask = _mm_movemask_epi8(_mm_or_si128(unprintable(bytes), any_of(bytes, set, count)));
    if (mask != 0)
      return p + first_bit(mask);
  }
#else
  (void)set;
  (void)count;
#endif
  while (p < end && !in_set(*p, table_set))
    ++p;
  return p;
}

}  // namespace velmor::url::detail
