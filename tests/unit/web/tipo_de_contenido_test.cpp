/*
 * Checks how a response's type is chosen from a file's bytes and its path. Known text extensions
 * decide at once; for other names a signature in the bytes comes first, then a second set of
 * extensions, and text/html is the last resort. Bytes and extension disagree in many cases, which
 * shows which of the two won.
 */
#include "web/tipo_de_contenido.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor::web {
namespace {

using namespace std::string_literals;

// The s suffix keeps the full length; as a plain literal the string would end at its first NUL.
const std::string png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;
// The four bytes after wOF2, 00 01 00 00, are part of the signature.
const std::string woff2 = "wOF2\0\1\0\0\0\1\x30\x0C"s;
const std::string html = "<!doctype html><p>hola</p>";
const std::string bom = "\xEF\xBB\xBFtexto";

struct Caso {
  std::string bytes;
  const char* ruta;
  const char* tipo;
};

void comprobar(const std::vector<Caso>& casos) {
  for (const auto& caso : casos) {
    // Twelve bytes are enough to tell the samples apart in a message; the tar sample alone is 262
    // bytes long.
    EXPECT_EQ(tipo_de_contenido(caso.bytes, caso.ruta), caso.tipo)
        << caso.ruta << " " << testing::PrintToString(caso.bytes.substr(0, 12));
  }
}

// Each sample has the bytes of another format, so a type taken from the signature would fail.
TEST(TipoDeContenido, LasExtensionesDeLaTablaDecidenSinMirarLosBytes) {
  comprobar({
      {png, "a.css", "text/css"},
      {png, "a.less", "text/css"},
      {png, "a.sass", "text/css"},
      {png, "a.styl", "text/css"},
      {png, "a.csv", "text/csv"},
      {woff2, "a.html", "text/html"},
      {png, "a.js", "text/javascript"},
      {png, "a.mjs", "text/javascript"},
      {png, "a.json", "application/json"},
      {png, "a.jsonld", "application/ld+json"},
      {woff2, "iso.svg", "image/svg+xml"},
      {png, "a.txt", "text/plain"},
      {png, "DIR.V1/A.SVG", "image/svg+xml"},  // the last dot, in any case
      {html, "svg", "image/svg+xml"},          // no dot: the whole path is the extension
  });
}

// Some formats need more than their first letters: RIFF is told apart by bytes 8 to 11, ftyp by
// the brand after it, and tar by ustar at offset 257. BMW shows that BM alone is no bitmap.
TEST(TipoDeContenido, LasFirmasDecidenParaLasDemasExtensiones) {
  comprobar({
      {woff2, "fonts/Manrope.woff2", "application/font-woff"},
      {woff2, "sin-extension", "application/font-woff"},
      {"wOFF\0\1\0\0\0"s, "a.woff", "application/font-woff"},
      {"\0\1\0\0\0\x0F"s, "a.ttf", "font/ttf"},
      {"OTTO\0\x0A"s, "a.otf", "font/otf"},
      {png, "a.png", "image/png"},
      {png, "a.ico", "image/png"},  // a signature wins over the ico fallback
      {"\xFF\xD8\xFF\xE0", "a.jpg", "image/jpeg"},
      {"GIF89a..", "a.gif", "image/gif"},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "a.webp", "image/webp"},
      {"RIFF\x10\0\0\0WAVEfmt "s, "a.wav", "audio/wav"},
      {"BM\x36\0\0\0\0\0\0\0\x36\0"s, "a.bmp", "image/bmp"},
      {"BMW es una marca", "a.dat", "text/html"},
      {"\0\0\1\0\1\0"s, "favicon.x", "image/vnd.microsoft.icon"},
      {"ID3\x04", "a.mp3", "audio/mpeg"},
      {"\xFF\xFB\x90", "a.mp3", "audio/mpeg"},
      {"OggS\0"s, "a.ogg", "audio/ogg"},
      {"\0\0\0\x20"
       "ftypisom"s,
       "a.mp4", "video/mp4"},
      {"\0\0\0\x20"
       "ftypavif"s,
       "a.avif", "image/avif"},
      {"\x1A\x45\xDF\xA3", "a.webm", "video/webm"},
      {"PK\x03\x04", "a.zip", "application/zip"},
      {"\x1F\x8B\x08", "a.gz", "application/gzip"},
      {"%PDF-1.7", "a.pdf", "application/pdf"},
      {std::string(257, '\0') + "ustar", "a.tar", "application/x-tar"},
      {"\0asm\1\0\0\0"s, "a.wasm", "application/wasm"},
  });
}

// HTML text matches no signature, so a.MP4 is typed by its extension, in any case, and an unlisted
// one falls through to text/html.
TEST(TipoDeContenido, SinFirmaOConTextoPlanoDecideLaExtensionYSiNoTextHtml) {
  comprobar({
      {html, "falta.woff2", "text/html"},
      {html, "index", "text/html"},
      {html, "a.ico", "image/vnd.microsoft.icon"},
      {html, "a.MP4", "video/mp4"},
      {html, "a.rtf", "application/rtf"},
      {html, "a.bin", "application/octet-stream"},
      {"", "vacio.dat", "text/html"},
      {"wOF", "corto.woff2", "text/html"},           // shorter than the signature
      {"wOF2\0\1\0\1"s, "casi.woff2", "text/html"},  // the flavour must be 00 01 00 00
      {"RIFF\x10\0\0\0AVI "s, "a.avi", "text/html"},
      {bom, "a.ico", "image/vnd.microsoft.icon"},  // the text/plain match defers to the extension
      {bom, "a.md", "text/html"},
  });
}

}  // namespace
}  // namespace velmor::web
