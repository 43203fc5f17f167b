#include "url/host.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "url/tables.hpp"

namespace velmor::url::detail {
namespace {

constexpr int kEof = -1;

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

// ---------------------------------------------------------------------------------------
// IPv4

// "IPv4 number parser". Values are clamped at 2^32: anything that large fails every check
// its caller makes, and the clamp keeps the arithmetic from overflowing on long inputs.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  constexpr std::uint64_t kClamp = std::uint64_t{1} << 32;
  // "If input is the empty string, then return failure."
  if (input.empty())
    return std::nullopt;
  // "If input contains at least two code points and the first two code points are either
  // "0X" or "0x", then remove them and set R to 16. Otherwise, if input contains at least
  // two code points and the first code point is U+0030 (0), remove it and set R to 8."
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // "If input is the empty string, then return (0, true)."
  if (input.empty())
    return 0;
  // "If input contains a code point that is not a radix-R digit, then return failure."
  std::uint64_t value = 0;
  for (char c : input) {
    unsigned digit = 0;
    if (radix == 16) {
      if (!is(c, kHexDigit))
        return std::nullopt;
      digit = static_cast<unsigned>(hex_value(c));
    } else {
      if (c < '0' || c >= static_cast<char>('0' + radix))
        return std::nullopt;
      digit = static_cast<unsigned>(c - '0');
    }
    value = value * radix + digit;
    if (value > kClamp)
      value = kClamp;
  }
  return value;
}

// "The ends in a number checker".
bool ends_in_a_number(std::string_view input) {
  // "If the last item in parts is the empty string: if parts's size is 1, return false;
  // remove the last item from parts."
  if (input.empty())
    return false;
  if (input.back() == '.')
    input.remove_suffix(1);
  std::size_t start = input.size();
  while (start > 0 && input[start - 1] != '.')
    --start;
  const std::string_view last = input.substr(start);
  // Both kinds of number below start with a digit; most last labels are names.
  if (last.empty() || !is(last[0], kDigit))
    return false;
  // "If last is non-empty and contains only ASCII digits, then return true."
  bool digits = true;
  for (char c : last)
    digits = digits && is(c, kDigit);
  if (digits)
    return true;
  // "If parsing last as an IPv4 number does not return failure, then return true."
  return parse_ipv4_number(last).has_value();
}

// "The IPv4 parser".
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  // "If the last item in parts is the empty string: ... if parts's size is greater than 1,
  // then remove the last item from parts."
  if (input.size() > 1 && input.back() == '.')
    input.remove_suffix(1);
  std::size_t begin = 0;
  while (true) {
    const std::size_t dot = input.find('.', begin);
    // "If parts's size is greater than 4, ... return failure."
    if (count == 4)
      return std::nullopt;
    // "For each part of parts: let result be the result of parsing part; if result is
    // failure, ... return failure."
    const auto number = parse_ipv4_number(input.substr(begin, dot - begin));
    if (!number)
      return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos)
      break;
    begin = dot + 1;
  }
  // "If any but the last item in numbers is greater than 255, then return failure."
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255)
      return std::nullopt;
  }
  // "If the last item in numbers is greater than or equal to 256^(5 − numbers's size),
  // then return failure."
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count))))
    return std::nullopt;
  // "Let ipv4 be the last item in numbers ... increment ipv4 by n × 256^(3 − counter)."
  std::uint64_t ipv4 = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i)
    ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

// "The IPv4 serializer".
void serialize_ipv4(std::uint32_t address, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned n = (address >> shift) & 0xFF;
    if (n >= 100)
      out += static_cast<char>('0' + n / 100);
    if (n >= 10)
      out += static_cast<char>('0' + n / 10 % 10);
    out += static_cast<char>('0' + n % 10);
    if (shift != 0)
      out += '.';
  }
}

// ---------------------------------------------------------------------------------------
// IPv6

using Ipv6Address = std::array<std::uint16_t, 8>;

// "The IPv6 parser".
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  const auto c_at = [&](std::size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : kEof;
  };
  // "If c is U+003A (:), then: if remaining does not start with U+003A (:), ... return
  // failure. Increase pointer by 2. Increase pieceIndex by 1 and then set compress to
  // pieceIndex."
  if (c_at(pointer) == ':') {
    if (c_at(pointer + 1) != ':')
      return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  // "While c is not the EOF code point:"
  while (c_at(pointer) != kEof) {
    // "If pieceIndex is 8, ... return failure."
    if (piece_index == 8)
      return std::nullopt;
    // "If c is U+003A (:), then: if compress is non-null, ... return failure. Increase
    // pointer and pieceIndex by 1, set compress to pieceIndex, and then continue."
    if (c_at(pointer) == ':') {
      if (compress)
        return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    // "Let value and length be 0. While length is less than 4 and c is an ASCII hex digit,
    // set value to value × 0x10 + c interpreted as hexadecimal number, and increase pointer
    // and length by 1."
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && c_at(pointer) != kEof && is(input[pointer], kHexDigit)) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(input[pointer]));
      ++pointer;
      ++length;
    }
    // "If c is U+002E (.), then:" parse an IPv4 address in the last two pieces.
    if (c_at(pointer) == '.') {
      // "If length is 0, ... return failure. Decrease pointer by length."
      if (length == 0)
        return std::nullopt;
      pointer -= length;
      // "If pieceIndex is greater than 6, ... return failure."
      if (piece_index > 6)
        return std::nullopt;
      int numbers_seen = 0;
      // "While c is not the EOF code point:"
      while (c_at(pointer) != kEof) {
        int ipv4_piece = -1;
        // "If numbersSeen is greater than 0, then: if c is a U+002E (.) and numbersSeen is
        // less than 4, then increase pointer by 1. Otherwise, ... return failure."
        if (numbers_seen > 0) {
          if (c_at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        // "If c is not an ASCII digit, ... return failure."
        if (c_at(pointer) == kEof || !is(input[pointer], kDigit))
          return std::nullopt;
        // "While c is an ASCII digit:" a leading zero may not be followed by more digits,
        // and the piece may not exceed 255.
        while (c_at(pointer) != kEof && is(input[pointer], kDigit)) {
          const int number = input[pointer] - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255)
            return std::nullopt;
          ++pointer;
        }
        // "Set address[pieceIndex] to address[pieceIndex] × 0x100 + ipv4Piece."
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        // "Increase numbersSeen by 1. If numbersSeen is 2 or 4, then increase pieceIndex by 1."
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4)
          ++piece_index;
      }
      // "If numbersSeen is not 4, ... return failure."
      if (numbers_seen != 4)
        return std::nullopt;
      break;
    }
    // "Otherwise, if c is U+003A (:): increase pointer by 1; if c is the EOF code point, ...
    // return failure."
    if (c_at(pointer) == ':') {
      ++pointer;
      if (c_at(pointer) == kEof)
        return std::nullopt;
    } else if (c_at(pointer) != kEof) {
      // "Otherwise, if c is not the EOF code point, ... return failure."
      return std::nullopt;
    }
    // "Set address[pieceIndex] to value. Increase pieceIndex by 1."
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // "If compress is non-null, then: let swaps be pieceIndex − compress; set pieceIndex to 7;
  // while pieceIndex is not 0 and swaps is greater than 0, swap address[pieceIndex] with
  // address[compress + swaps − 1], and then decrease both pieceIndex and swaps by 1."
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // "Otherwise, if compress is null and pieceIndex is not 8, ... return failure."
    return std::nullopt;
  }
  return address;
}

// "The IPv6 serializer", with the brackets the host serializer puts around it.
void serialize_ipv6(const Ipv6Address& address, std::string& out) {
  // "Let compress be an index to the first IPv6 piece in the first longest sequences of
  // address's IPv6 pieces that are 0. If there is no sequence of address's IPv6 pieces that
  // are 0 that is longer than 1, then set compress to null."
  int compress = -1;
  int best_length = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0)
      ++j;
    if (j - i > best_length) {
      best_length = j - i;
      compress = i;
    }
    i = j;
  }
  out += '[';
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    // "If ignore0 is true and address[pieceIndex] is 0, then continue. Otherwise, if ignore0
    // is true, set ignore0 to false."
    if (ignore0 && address[i] == 0)
      continue;
    ignore0 = false;
    // "If compress is pieceIndex, then: let separator be "::" if pieceIndex is 0, and U+003A
    // (:) otherwise. Append separator to output. Set ignore0 to true and continue."
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    // "Append address[pieceIndex], represented as the shortest possible lowercase hexadecimal
    // number, to output. If pieceIndex is not 7, then append U+003A (:) to output."
    constexpr char kLowerHex[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (address[i] >> shift) & 0xF;
      if (nibble != 0 || started || shift == 0) {
        out += kLowerHex[nibble];
        started = true;
      }
    }
    if (i != 7)
      out += ':';
  }
  out += ']';
}

// ---------------------------------------------------------------------------------------
// Domains

// ICU cannot turn off CheckHyphens or VerifyDnsLength, which the URL Standard leaves off for
// URLs; these are the error bits those two checks raise. One part of the hyphen rule stays
// with CheckHyphens off (a label must not begin with "xn--" once decoded), and ICU reports
// it as a hyphen in the third and fourth places: that bit is looked at again below.
constexpr std::uint32_t kIgnoredIdnaErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// One UTS #46 processor for the whole program. ICU's processor is immutable once opened and
// may be shared between threads.
const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(
        UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && to_lower(label[0]) == 'x' && to_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// True when some label starts with "xn--" in any case: such labels must be checked as
// Punycode even when the whole domain is ASCII.
bool has_ace_label(std::string_view domain) {
  for (std::size_t i = 0; i + 4 <= domain.size(); ++i) {
    if ((i == 0 || domain[i - 1] == '.') && starts_with_ace_prefix(domain.substr(i)))
      return true;
  }
  return false;
}

// The validity criterion that holds with CheckHyphens off: "the label must not begin with
// "xn--"", judged on the labels of `ascii` (ToASCII's result) after Punycode decoding.
bool has_decoded_label_with_ace_prefix(const UIDNA* idna, std::string_view ascii) {
  std::array<char, 256> stack_buffer{};
  std::string heap_buffer;
  char* dest = stack_buffer.data();
  std::int32_t capacity = static_cast<std::int32_t>(stack_buffer.size());
  std::int32_t length = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    length = uidna_nameToUnicodeUTF8(idna, ascii.data(), static_cast<std::int32_t>(ascii.size()),
                                     dest, capacity, &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      heap_buffer.resize(static_cast<std::size_t>(length));
      dest = heap_buffer.data();
      capacity = length;
      continue;
    }
    if (U_FAILURE(status))
      return true;
    break;
  }
  const std::string_view unicode(dest, static_cast<std::size_t>(length));
  for (std::size_t begin = 0; begin <= unicode.size();) {
    const std::size_t dot = std::min(unicode.find('.', begin), unicode.size());
    if (starts_with_ace_prefix(unicode.substr(begin, dot - begin)))
      return true;
    begin = dot + 1;
  }
  return false;
}

// "Domain to ASCII" with beStrict false, appending the result to `out`.
bool domain_to_ascii(std::string_view domain, std::string& out) {
  bool ascii = true;
  for (char c : domain)
    ascii = ascii && (static_cast<unsigned char>(c) < 0x80);
  // "If beStrict is false, domain is an ASCII string, and strictly splitting domain on U+002E
  // (.) does not produce any item that starts with an ASCII case-insensitive match for
  // "xn--", this step is equivalent to ASCII lowercasing domain."
  if (ascii && !has_ace_label(domain)) {
    const std::size_t start = out.size();
    out.append(domain);
    lower_in_place(out.data() + start, out.data() + out.size());
    return !domain.empty();
  }
  // "Let result be the result of running Unicode ToASCII with domain_name set to domain,
  // CheckHyphens set to beStrict, CheckBidi set to true, CheckJoiners set to true,
  // UseSTD3ASCIIRules set to beStrict, Transitional_Processing set to false,
  // VerifyDnsLength set to beStrict, and IgnoreInvalidPunycode set to false."
  const UIDNA* idna = uts46();
  if (idna == nullptr || domain.size() > INT32_MAX / 2)
    return false;
  std::array<char, 256> stack_buffer{};
  std::string heap_buffer;
  char* dest = stack_buffer.data();
  std::int32_t capacity = static_cast<std::int32_t>(stack_buffer.size());
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<std::int32_t>(domain.size()), dest,
                               capacity, &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      heap_buffer.resize(static_cast<std::size_t>(length));
      dest = heap_buffer.data();
      capacity = length;
      continue;
    }
    // "If result is a failure value, ... return failure. If result is the empty string, ...
    // return failure."
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0 || length <= 0) {
      return false;
    }
    const std::string_view ascii(dest, static_cast<std::size_t>(length));
    if ((info.errors & UIDNA_ERROR_HYPHEN_3_4) != 0 &&
        has_decoded_label_with_ace_prefix(idna, ascii)) {
      return false;
    }
    out.append(dest, static_cast<std::size_t>(length));
    return true;
  }
  return false;
}

// "Percent-decode", for the domain of a special URL.
std::string percent_decode(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && is(input[i + 1], kHexDigit) &&
        is(input[i + 2], kHexDigit)) {
      output += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      output += input[i];
    }
  }
  return output;
}

// "The opaque-host parser".
bool parse_opaque_host(std::string_view input, std::string& out) {
  // "If input contains a forbidden host code point, ... return failure."
  for (char c : input) {
    if (is(c, kForbiddenHost))
      return false;
  }
  // "Return the result of running UTF-8 percent-encode on input using the C0 control
  // percent-encode set."
  append_percent_encoded(out, input, kC0ControlSet);
  return true;
}

}  // namespace

bool is_plain_domain(std::string_view domain, bool has_hyphen) {
  if (domain.empty() || (has_hyphen && has_ace_label(domain)))
    return false;
  return !ends_in_a_number(domain);
}

// "The host parser".
bool parse_host(std::string_view input, HostSyntax syntax, std::string& out) {
  // "If input starts with U+005B ([), then: if input does not end with U+005D (]), ... return
  // failure. Return the result of IPv6 parsing input with its leading U+005B ([) and
  // trailing U+005D (]) removed."
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']')
      return false;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address)
      return false;
    serialize_ipv6(*address, out);
    return true;
  }
  // "If isOpaque is true, then return the result of opaque-host parsing input."
  if (syntax == HostSyntax::kOpaque)
    return parse_opaque_host(input, out);
  // "Let domain be the result of running UTF-8 decode without BOM on the percent-decoding
  // of input." The input is well-formed UTF-8 already; decoding can only make it otherwise,
  // and the IDNA step turns ill-formed bytes into U+FFFD, which it refuses.
  //
  // "Let asciiDomain be the result of running domain to ASCII with domain and false." Most
  // hosts are plain ASCII with nothing to decode; the classes of their bytes tell, and they
  // take the standard's own shortcut (lower-casing) without a copy.
  const std::size_t start = out.size();
  std::uint16_t classes = 0;
  for (char c : input)
    classes |= kCharClasses[static_cast<unsigned char>(c)];
  if ((classes & (kNonAscii | kPercentSign)) == 0 &&
      ((classes & kHyphen) == 0 || !has_ace_label(input))) {
    if ((classes & kForbiddenDomain) != 0)
      return false;
    out.append(input);
    if ((classes & kUpperAlpha) != 0)
      lower_in_place(out.data() + start, out.data() + out.size());
  } else {
    std::string decoded;
    std::string_view domain = input;
    if ((classes & kPercentSign) != 0) {
      decoded = percent_decode(input);
      domain = decoded;
    }
    if (!domain_to_ascii(domain, out))
      return false;
    // "If asciiDomain contains a forbidden domain code point, ... return failure."
    for (std::size_t i = start; i < out.size(); ++i) {
      if (is(out[i], kForbiddenDomain))
        return false;
    }
  }
  const std::string_view ascii_domain = std::string_view(out).substr(start);
  // "If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain."
  if (ends_in_a_number(ascii_domain)) {
    const auto address = parse_ipv4(ascii_domain);
    if (!address)
      return false;
    out.resize(start);
    serialize_ipv4(*address, out);
  }
  return true;
}

}  // namespace velmor::url::detail
