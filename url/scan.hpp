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

}  // namespace velmor::url::detail
