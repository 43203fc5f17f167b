// The content type of a served file, decided by the requested path's extension and, where the
// extension does not decide alone, by the file's leading bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmor::web {

using std::string_view_literals::operator""sv;

struct TipoPorExtension {
  std::string_view extension;
  std::string_view tipo;
};

// A file signature: `patron` at offset `desplazamiento`; where `mascara` is not empty, only the
// bits set in it are compared.
struct Firma {
  std::size_t desplazamiento;
  std::string_view patron;
  std::string_view mascara;
  std::string_view tipo;
};

// The extension (the text after the last "." of the path, or the whole path when it has
// none, lower-cased in ASCII) decides alone for these rows.
inline constexpr TipoPorExtension tipos_por_extension[] = {
    {"css", "text/css"},          {"less", "text/css"},
    {"sass", "text/css"},         {"styl", "text/css"},
    {"csv", "text/csv"},          {"html", "text/html"},
    {"js", "text/javascript"},    {"mjs", "text/javascript"},
    {"json", "application/json"}, {"jsonld", "application/ld+json"},
    {"svg", "image/svg+xml"},     {"txt", "text/plain"},
};

// When no signature matches, or the one that matches says "text/plain", these extensions
// decide, then the rows above, and "text/html" is the answer for everything else.
inline constexpr TipoPorExtension tipos_de_respaldo[] = {
    {"ico", "image/vnd.microsoft.icon"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"bin", "application/octet-stream"},
};

inline constexpr std::string_view tipo_por_omision = "text/html";

// Tried in order; the first match wins, so a narrower signature stands before a wider one
// that shares its prefix.
inline constexpr Firma firmas[] = {
    // Fonts. WOFF2 comes first: it is what the embedded fonts are.
    {0, "wOF2\x00\x01\x00\x00"sv, {}, "application/font-woff"},
    {0, "wOFF\x00\x01\x00\x00"sv, {}, "application/font-woff"},
    {0, "\x00\x01\x00\x00\x00"sv, {}, "font/ttf"},
    {0, "OTTO\x00"sv, {}, "font/otf"},
    // Images.
    {0, "\x89PNG\r\n\x1A\n"sv, {}, "image/png"},
    {0, "\xFF\xD8\xFF"sv, {}, "image/jpeg"},
    {0, "GIF87a"sv, {}, "image/gif"},
    {0, "GIF89a"sv, {}, "image/gif"},
    {0, "RIFF\x00\x00\x00\x00WEBP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     "image/webp"},
    // The four bytes after the file size are reserved and zero, which keeps text that merely
    // starts with "BM" from passing for a bitmap.
    {0, "BM\x00\x00\x00\x00\x00\x00\x00\x00"sv, "\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     "image/bmp"},
    {0, "\x00\x00\x01\x00"sv, {}, "image/vnd.microsoft.icon"},
    {0, "II*\x00"sv, {}, "image/tiff"},
    {0, "MM\x00*"sv, {}, "image/tiff"},
    {4, "ftypavif"sv, {}, "image/avif"},
    {4, "ftypheic"sv, {}, "image/heic"},
    // Audio and video.
    {0, "ID3"sv, {}, "audio/mpeg"},
    {0, "\xFF\xFB"sv, {}, "audio/mpeg"},  // MPEG-1 layer III frame header
    {0, "\xFF\xF3"sv, {}, "audio/mpeg"},  // MPEG-2 layer III
    {0, "\xFF\xF2"sv, {}, "audio/mpeg"},
    {0, "OggS"sv, {}, "audio/ogg"},
    {0, "fLaC"sv, {}, "audio/flac"},
    {0, "RIFF\x00\x00\x00\x00WAVE"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
     "audio/wav"},
    {4, "ftyp"sv, {}, "video/mp4"},
    {0, "\x1A\x45\xDF\xA3"sv, {}, "video/webm"},
    // Archives and documents.
    {0, "PK\x03\x04"sv, {}, "application/zip"},
    {0, "PK\x05\x06"sv, {}, "application/zip"},
    {0, "\x1F\x8B"sv, {}, "application/gzip"},
    {0, "BZh"sv, {}, "application/x-bzip2"},
    {0,
     "\xFD"
     "7zXZ\x00"sv,
     {},
     "application/x-xz"},
    {0, "7z\xBC\xAF\x27\x1C"sv, {}, "application/x-7z-compressed"},
    {0, "Rar!\x1A\x07"sv, {}, "application/vnd.rar"},
    {257, "ustar"sv, {}, "application/x-tar"},
    {0, "%PDF-"sv, {}, "application/pdf"},
    {0, "{\\rtf"sv, {}, "application/rtf"},
    {0,
     "\x00"
     "asm"sv,
     {},
     "application/wasm"},
    // Text that announces itself with a UTF-8 byte-order mark says nothing about its kind;
    // the extension then decides after all.
    {0, "\xEF\xBB\xBF"sv, {}, "text/plain"},
};

std::string_view tipo_de_contenido(std::string_view bytes, std::string_view ruta);

}  // namespace velmor::web
