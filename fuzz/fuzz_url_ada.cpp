// Feeds the same bytes to the project's URL parser and to ada (a peer parser, measured and
// compared against, never a source), alone and against a few bases, and aborts when they
// disagree on whether the input is a URL or on its href, unless the difference is of a kind
// where this parser follows the URL Standard and ada does not:
//   - an "xn--" label that decodes to nothing, to ASCII only, to code points that are not
//     valid, or to a label that itself begins with "xn--";
//   - the bidi rule, which this parser checks on every label of a domain with a
//     right-to-left label;
//   - code points whose IDNA properties differ between the two parsers' Unicode versions.
// Ill-formed UTF-8, which this parser reads as U+FFFD, reaches ada already decoded that way.
// Each kind's count is printed when the fuzzer exits.
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/ustring.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ada.h"
#include "url/url.hpp"

namespace {

enum Clase {
  kXnVacia,
  kXnAscii,
  kXnNoValida,
  kXnXn,
  kBidi,
  kUnicode,
  kUnicodeMapeo,
  kUtf8,
  kClases
};
constexpr const char* kNombres[kClases] = {
    "xn-- label decoding to nothing",
    "xn-- label decoding to ASCII only",
    "xn-- label decoding to code points that are not valid",
    "xn-- label decoding to a label that begins with xn--",
    "bidi rule on every label",
    "code points newer than ada's character properties (Unicode 14 and later)",
    "code points whose UTS #46 data differs between ICU 72 and ada",
    "ill-formed UTF-8 (compared after decoding, not a difference)",
};
std::array<unsigned long, kClases> cuentas{};

void informar() {
  std::fprintf(stderr, "classified differences:\n");
  for (int i = 0; i < kClases; ++i)
    std::fprintf(stderr, "  %8lu  %s\n", cuentas[i], kNombres[i]);
}

const UIDNA* idna() {
  static const UIDNA* const instancia = [] {
    UErrorCode estado = U_ZERO_ERROR;
    UIDNA* p = uidna_openUTS46(
        UIDNA_NONTRANSITIONAL_TO_UNICODE | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, &estado);
    if (U_FAILURE(estado))
      std::abort();
    std::atexit(informar);
    return p;
  }();
  return instancia;
}

// The input as the Encoding Standard's UTF-8 decoder reads it, through ICU (each maximal
// ill-formed subpart becomes one U+FFFD).
std::string decodificado(std::string_view bytes, bool& mal_formado) {
  std::vector<UChar> utf16(bytes.size() + 1);
  int32_t largo = 0;
  int32_t sustituciones = 0;
  UErrorCode estado = U_ZERO_ERROR;
  u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &largo, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, &sustituciones, &estado);
  mal_formado = sustituciones > 0;
  if (!mal_formado || U_FAILURE(estado))
    return std::string(bytes);
  std::string utf8(static_cast<std::size_t>(largo) * 3 + 1, '\0');
  int32_t largo8 = 0;
  estado = U_ZERO_ERROR;
  u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &largo8, utf16.data(), largo,
              &estado);
  utf8.resize(static_cast<std::size_t>(largo8));
  return utf8;
}

std::vector<std::string_view> etiquetas(std::string_view host) {
  std::vector<std::string_view> lista;
  std::size_t inicio = 0;
  while (true) {
    const std::size_t punto = host.find('.', inicio);
    lista.push_back(host.substr(inicio, punto - inicio));
    if (punto == std::string_view::npos)
      return lista;
    inicio = punto + 1;
  }
}

bool empieza_por_xn(std::string_view etiqueta) {
  return etiqueta.size() >= 4 && (etiqueta[0] | 0x20) == 'x' && (etiqueta[1] | 0x20) == 'n' &&
         etiqueta[2] == '-' && etiqueta[3] == '-';
}

// The code points of `texto` (UTF-8) with U_ERROR_... ignored: only used to classify.
std::vector<UChar32> puntos(std::string_view texto) {
  std::vector<UChar32> lista;
  for (int32_t i = 0; i < static_cast<int32_t>(texto.size());) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(texto.data()), i, static_cast<int32_t>(texto.size()),
            c);
    lista.push_back(c);
  }
  return lista;
}

// True when the two parsers disagree on a host made of the code point alone, or of the code
// point between two letters (a code point that UTS #46 ignores leaves an empty host when
// alone, which both refuse).
bool difieren_solo(UChar32 c) {
  char bytes[4];
  int32_t largo = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(bytes), largo, 4, c, error);
  if (error)
    return false;
  const std::string punto(bytes, static_cast<std::size_t>(largo));
  for (const std::string& entrada : {"http://" + punto + "/", "http://a" + punto + "b/"}) {
    const auto nuestra = velmor::url::parse(entrada);
    const auto suya = ada::parse<ada::url_aggregator>(entrada);
    if (nuestra.has_value() != suya.has_value() ||
        (nuestra && nuestra->href() != suya->get_href())) {
      return true;
    }
  }
  return false;
}

// Why a host that one parser takes and the other refuses (or writes differently) is not a
// fault of this parser, or nothing when there is no such reason. `hosts` are the hostnames
// either side produced (ASCII, Punycode where needed) and `entrada`, the input, for the host
// that did not come out. The kinds where this parser is the stricter one count only when it
// refused what ada took (`solo_nosotros_fallamos`).
std::optional<Clase> clasificar(const std::vector<std::string_view>& hosts,
                                std::string_view entrada, bool solo_nosotros_fallamos) {
  for (std::string_view host : hosts) {
    if (!solo_nosotros_fallamos)
      break;
    for (std::string_view etiqueta : etiquetas(host)) {
      if (!empieza_por_xn(etiqueta))
        continue;
      std::array<char, 1024> salida{};
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      UErrorCode estado = U_ZERO_ERROR;
      const int32_t largo = uidna_labelToUnicodeUTF8(
          idna(), etiqueta.data(), static_cast<int32_t>(etiqueta.size()), salida.data(),
          static_cast<int32_t>(salida.size()), &info, &estado);
      if (U_FAILURE(estado))
        return kXnNoValida;
      const std::string_view unicode(salida.data(), static_cast<std::size_t>(largo));
      constexpr std::uint32_t kNoValida =
          UIDNA_ERROR_PUNYCODE | UIDNA_ERROR_INVALID_ACE_LABEL | UIDNA_ERROR_DISALLOWED |
          UIDNA_ERROR_LEADING_COMBINING_MARK | UIDNA_ERROR_CONTEXTJ |
          UIDNA_ERROR_CONTEXTO_PUNCTUATION | UIDNA_ERROR_CONTEXTO_DIGITS;
      if (etiqueta.size() == 4)
        return kXnVacia;
      if ((info.errors & kNoValida) != 0)
        return kXnNoValida;
      if (empieza_por_xn(unicode))
        return kXnXn;
      bool ascii = true;
      for (char c : unicode)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      if (ascii)
        return kXnAscii;
    }
  }
  // Code points that the two sets of tables know differently. ada's character properties
  // stop before Unicode 14 (the bidi class of the Arabic letters added then is unknown to
  // it); its mapping data is newer than ICU 72's for a few older letters (capitals that
  // UTS #46 first refused and later mapped). A code point that the two parsers treat
  // differently on its own, as a whole host, is of this kind too.
  std::vector<UChar32> todos = puntos(entrada);
  for (std::string_view host : hosts) {
    std::array<char, 4096> salida{};
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode estado = U_ZERO_ERROR;
    const int32_t largo =
        uidna_nameToUnicodeUTF8(idna(), host.data(), static_cast<int32_t>(host.size()),
                                salida.data(), static_cast<int32_t>(salida.size()), &info, &estado);
    if (U_SUCCESS(estado)) {
      for (UChar32 c : puntos(std::string_view(salida.data(), static_cast<std::size_t>(largo))))
        todos.push_back(c);
    }
  }
  for (UChar32 c : todos) {
    if (c < 0x80)
      continue;
    UVersionInfo edad;
    u_charAge(c, edad);
    if (u_charType(c) == U_UNASSIGNED || edad[0] >= 14)
      return kUnicode;
    if (difieren_solo(c))
      return kUnicodeMapeo;
  }
  if (solo_nosotros_fallamos) {
    for (std::string_view host : hosts) {
      std::array<char, 4096> salida{};
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      UErrorCode estado = U_ZERO_ERROR;
      uidna_nameToUnicodeUTF8(idna(), host.data(), static_cast<int32_t>(host.size()), salida.data(),
                              static_cast<int32_t>(salida.size()), &info, &estado);
      if (U_SUCCESS(estado) && (info.errors & UIDNA_ERROR_BIDI) != 0)
        return kBidi;
    }
  }
  return std::nullopt;
}

struct Bases {
  std::vector<velmor::url::Url> nuestras;
  std::vector<ada::url_aggregator> suyas;
};

const Bases& bases() {
  static const Bases lista = [] {
    Bases b;
    for (const char* texto :
         {"https://user:pw@example.com:8080/a/b/c?q=1#f", "file:///C:/dir/file.txt",
          "file://host/share/x", "sc://opaque.host/p/q?r", "sc:/.//p", "about:blank"}) {
      auto nuestra = velmor::url::parse(texto);
      auto suya = ada::parse<ada::url_aggregator>(texto);
      if (!nuestra || !suya || nuestra->href() != suya->get_href())
        std::abort();
      b.nuestras.push_back(std::move(*nuestra));
      b.suyas.push_back(std::move(*suya));
    }
    return b;
  }();
  return lista;
}

void comparar(std::string_view entrada, std::string_view para_ada, bool mal_formado,
              const velmor::url::Url* base_nuestra, const ada::url_aggregator* base_suya) {
  const auto nuestra = velmor::url::parse(entrada, base_nuestra);
  const auto suya = ada::parse<ada::url_aggregator>(para_ada, base_suya);
  if (nuestra.has_value() == suya.has_value() &&
      (!nuestra || nuestra->href() == suya->get_href())) {
    if (mal_formado)
      ++cuentas[kUtf8];
    return;
  }
  std::vector<std::string_view> hosts;
  if (nuestra)
    hosts.push_back(nuestra->hostname());
  if (suya)
    hosts.push_back(suya->get_hostname());
  // Only the host may differ: everything else the two must write alike.
  bool solo_host = !nuestra || !suya;
  if (!solo_host) {
    const std::string_view href = nuestra->href();
    const std::string_view otro = suya->get_href();
    const std::string_view host_suyo = suya->get_hostname();
    const std::size_t antes = static_cast<std::size_t>(nuestra->hostname().data() - href.data());
    const std::string_view despues = href.substr(antes + nuestra->hostname().size());
    solo_host = otro.size() >= antes + host_suyo.size() &&
                otro.substr(0, antes) == href.substr(0, antes) &&
                otro.substr(antes, host_suyo.size()) == host_suyo &&
                otro.substr(antes + host_suyo.size()) == despues;
  }
  if (solo_host) {
    if (const auto clase = clasificar(hosts, para_ada, !nuestra && suya)) {
      ++cuentas[*clase];
      return;
    }
  }
  std::fprintf(stderr, "the parsers disagree\n  input: ");
  for (unsigned char c : entrada)
    std::fprintf(stderr, c < 0x20 || c >= 0x7F ? "\\x%02X" : "%c", c);
  std::fprintf(stderr, "\n  base: %.*s\n  velmor: %.*s\n  ada: %.*s\n",
               base_nuestra ? static_cast<int>(base_nuestra->href().size()) : 4,
               base_nuestra ? base_nuestra->href().data() : "none",
               nuestra ? static_cast<int>(nuestra->href().size()) : 7,
               nuestra ? nuestra->href().data() : "failure",
               suya ? static_cast<int>(suya->get_href().size()) : 7,
               suya ? suya->get_href().data() : "failure");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  idna();
  const std::string_view entrada(reinterpret_cast<const char*>(data), size);
  bool mal_formado = false;
  const std::string para_ada = decodificado(entrada, mal_formado);
  comparar(entrada, para_ada, mal_formado, nullptr, nullptr);
  const Bases& b = bases();
  for (std::size_t i = 0; i < b.nuestras.size(); ++i)
    comparar(entrada, para_ada, mal_formado, &b.nuestras[i], &b.suyas[i]);
  return 0;
}
