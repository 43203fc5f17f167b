// The parser's long scans, sixteen bytes at a time where SSE2 is there (every x86-64
// processor has it) and a byte at a time elsewhere and for the last few bytes. Each returns
// what the plain loop beside it would return.
#pragma once

#include <cstdint>
#include <cstring>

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

// The first byte in [p, end) whose bit `test` sets in the mask it returns for sixteen bytes,
// or `end`. The input must hold at least sixteen bytes before `end`: fewer than sixteen at
// the end are looked at by loading the last sixteen of the input again (the bytes before
// `p` are masked out), so that short inputs and the ends of long ones need no byte loop.
template <class Test>
inline const char* find_in_blocks(const char* p, const char* end, Test test) {
  for (; end - p >= 16; p += 16) {
    const int mask = test(load16(p));
    if (mask != 0)
      return p + first_bit(mask);
  }
  if (p < end) {
    const char* const start = end - 16;
    const int mask = test(load16(start)) & ~((1 << (p - start)) - 1);
    if (mask != 0)
      return start + first_bit(mask);
  }
  return end;
}
#endif

// True when some byte is 0x80 or above, or an ASCII tab or newline.
inline bool has_non_ascii_tab_or_newline(const char* p, const char* end) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    const auto test = [](__m128i bytes) {
      return _mm_movemask_epi8(_mm_or_si128(bytes, any_of(bytes, "\t\n\r", 3)));
    };
    return find_in_blocks(p, end, test) != end;
  }
#endif
  // Eight bytes at a time. (x - 0x01..01) & ~x & 0x80..80 is not zero exactly when some byte
  // of x is zero.
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTop = 0x8080808080808080;
  const auto has_byte = [](std::uint64_t word, unsigned char byte) {
    const std::uint64_t x = word ^ (kOnes * byte);
    return (x - kOnes) & ~x & kTop;
  };
  while (p < end) {
    std::uint64_t word = kOnes * ' ';  // spaces pad a short tail
    const std::size_t n = end - p >= 8 ? 8 : static_cast<std::size_t>(end - p);
    std::memcpy(&word, p, n);
    if (((word & kTop) | has_byte(word, '\t') | has_byte(word, '\n') | has_byte(word, '\r')) != 0)
      return true;
    p += n;
  }
  return false;
}

// The first byte of the path percent-encode set, "/" or "\", or `end`. `floor` is the start
// of the input.
inline const char* find_path_set_or_slash(const char* p, const char* floor, const char* end) {
#if defined(__SSE2__)
  if (end - floor >= 16) {
    const auto test = [](__m128i bytes) {
      return _mm_movemask_epi8(
          _mm_or_si128(unprintable(bytes), any_of(bytes, "\"#/<>?\\^`{}", 11)));
    };
    return find_in_blocks(p, end, test);
  }
#else
  (void)floor;
#endif
  while (p < end && !in_set(*p, kPathSetOrSlash))
    ++p;
  return p;
}

// The first of "/", "?", "#", "\", "@", ":", "[" and "]", or `end`. `floor` is the start of
// the input.
inline const char* find_authority_delimiter(const char* p, const char* floor, const char* end) {
#if defined(__SSE2__)
  if (end - floor >= 16) {
    const auto test = [](__m128i bytes) {
      return _mm_movemask_epi8(any_of(bytes, "/?#\\@:[]", 8));
    };
    return find_in_blocks(p, end, test);
  }
#else
  (void)floor;
#endif
  while (p < end && !is(*p, kAuthorityDelimiter))
    ++p;
  return p;
}

// The scans below serve the one-scan path for simple absolute URLs. `floor` is the start of
// the input: when fewer than sixteen bytes remain, the last sixteen bytes of the input are
// loaded instead (they overlap what was seen already) and the bytes before `p` are masked
// out, so that short inputs and the ends of long ones need no byte-by-byte loop.

// The host: the first byte that is not an ASCII alphanumeric, "-", "." or "_" (or `end`),
// whether an upper-case letter or a "-" comes before it, and the last "." before it (or
// nullptr).
struct PlainHostScan {
  const char* stop;
  bool upper;
  bool hyphen;
  const char* last_dot;
};

#if defined(__SSE2__)
// Sixteen bytes at `p`, and the mask of the first `skip` of them, which the caller has seen.
struct Block {
  __m128i bytes;
  int seen;
};
inline Block block_at(const char* p, const char* floor, const char* end) {
  if (end - p >= 16)
    return {load16(p), 0};
  const char* const start = end - 16;
  (void)floor;
  return {load16(start), (1 << (p - start)) - 1};
}
#endif

inline PlainHostScan scan_plain_host(const char* p, const char* floor, const char* end) {
  bool upper = false;
  bool hyphen = false;
  const char* last_dot = nullptr;
#if defined(__SSE2__)
  if (end - floor >= 16) {
    while (p < end) {
      const Block block = block_at(p, floor, end);
      const __m128i bytes = block.bytes;
      const char* const base = end - p >= 16 ? p : end - 16;
      const __m128i letter = in_range(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 26);
      // "-", "." and the digits are 0x2D to 0x39 but for "/".
      const __m128i punctuation_or_digit = _mm_andnot_si128(
          _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')), in_range(bytes, '-', '9' - '-' + 1));
      const __m128i plain = _mm_or_si128(_mm_or_si128(letter, punctuation_or_digit),
                                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')));
      const int others = ~_mm_movemask_epi8(plain) & ~block.seen & 0xFFFF;
      const int before = (others != 0 ? (1 << first_bit(others)) - 1 : 0xFFFF) & ~block.seen;
      upper = upper || (_mm_movemask_epi8(in_range(bytes, 'A', 26)) & before) != 0;
      hyphen =
          hyphen || (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'))) & before) != 0;
      const int dots = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))) & before;
      if (dots != 0)
        last_dot = base + (31 - __builtin_clz(static_cast<unsigned>(dots)));
      if (others != 0)
        return {base + first_bit(others), upper, hyphen, last_dot};
      p = base + 16;
    }
    return {end, upper, hyphen, last_dot};
  }
#else
  (void)floor;
#endif
  for (; p < end && is(*p, kPlainHost); ++p) {
    upper = upper || is(*p, kUpperAlpha);
    hyphen = hyphen || *p == '-';
    if (*p == '.')
      last_dot = p;
  }
  return {p, upper, hyphen, last_dot};
}

// The path: the first byte that ends it or that the path state would not copy as it stands
// ("?", "#", "\\" or a byte of the path percent-encode set), or `end`; and whether some "/"
// before it is followed by "." or "%", which a dot segment needs. `p` is at a "/".
struct SimplePathScan {
  const char* stop;
  bool maybe_dot_segment;
};

inline SimplePathScan scan_simple_path(const char* p, const char* floor, const char* end) {
  bool dots = false;
#if defined(__SSE2__)
  if (end - floor >= 16) {
    int carry = 0;  // 1 when the byte before the block is "/"
    while (p < end) {
      const Block block = block_at(p, floor, end);
      const __m128i bytes = block.bytes;
      const char* const base = end - p >= 16 ? p : end - 16;
      const int stops =
          _mm_movemask_epi8(_mm_or_si128(unprintable(bytes), any_of(bytes, "\"#<>?\\^`{}", 10))) &
          ~block.seen;
      const int slashes = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')));
      const int dot_or_percent = _mm_movemask_epi8(_mm_or_si128(
          _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('%'))));
      // In an overlapped block the byte before `p` is inside it, so no carry is needed.
      const int after_slash =
          dot_or_percent & ((slashes << 1) | (block.seen != 0 ? 0 : carry)) & ~block.seen;
      if (stops != 0) {
        const int before = (1 << first_bit(stops)) - 1;
        return {base + first_bit(stops), dots || (after_slash & before) != 0};
      }
      dots = dots || after_slash != 0;
      carry = (slashes >> 15) & 1;
      p = base + 16;
    }
    return {end, dots};
  }
#else
  (void)floor;
#endif
  int carry = 0;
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
inline const char* find_unprintable_or(const char* p, const char* floor, const char* end,
                                       const char* set, int count, std::uint8_t table_set) {
#if defined(__SSE2__)
  if (end - floor >= 16) {
    while (p < end) {
      const Block block = block_at(p, floor, end);
      const char* const base = end - p >= 16 ? p : end - 16;
      const int mask = _mm_movemask_epi8(_mm_or_si128(unprintable(block.bytes),
                                                      any_of(block.bytes, set, count))) &
                       ~block.seen;
      if (mask != 0)
        return base + first_bit(mask);
      p = base + 16;
    }
    return end;
  }
#else
  (void)floor;
  (void)set;
  (void)count;
#endif
  while (p < end && !in_set(*p, table_set))
    ++p;
  return p;
}

}  // namespace velmor::url::detail
