// Build tool: decodes the default window icon into a C++ source file, so that the program
// carries the raw pixels and needs no image decoder at run time.
//
//   velmor_generador_icono ICON.png OUTPUT.cpp
//
// The image must be 32 × 32 and fully opaque; anything else fails the build rather than
// shipping an icon that is not the one drawn.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "config/icono.hpp"

namespace {

using velmor::Error;
using velmor::expected;
using velmor::unexpected;
using velmor::config::bytes_por_pixel_del_icono;
using velmor::config::lado_del_icono_de_ventana;

// The pixels as 8-bit RGBA, rows top to bottom, with the rows' padding removed. An image
// without an alpha channel is opaque by definition and gets 255 in every alpha byte.
expected<std::vector<std::uint8_t>, Error> decodificar(const char* ruta) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) imagen = gdk_pixbuf_new_from_file(ruta, &error);
  if (imagen == nullptr) {
    const std::string mensaje = error != nullptr ? error->message : "unknown error";
    return unexpected("cannot read " + std::string(ruta) + ": " + mensaje);
  }
  const int ancho = gdk_pixbuf_get_width(imagen);
  const int alto = gdk_pixbuf_get_height(imagen);
  if (ancho != static_cast<int>(lado_del_icono_de_ventana) ||
      alto != static_cast<int>(lado_del_icono_de_ventana)) {
    return unexpected(std::string(ruta) + " is " + std::to_string(ancho) + "x" +
                      std::to_string(alto) + ", not 32x32");
  }
  if (gdk_pixbuf_get_colorspace(imagen) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(imagen) != 8) {
    return unexpected(std::string(ruta) + " is not an 8-bit RGB image");
  }
  const bool con_alfa = gdk_pixbuf_get_has_alpha(imagen);
  const int canales = gdk_pixbuf_get_n_channels(imagen);
  const int paso = gdk_pixbuf_get_rowstride(imagen);
  const guint8* origen = gdk_pixbuf_read_pixels(imagen);

  std::vector<std::uint8_t> rgba;
  rgba.reserve(lado_del_icono_de_ventana * lado_del_icono_de_ventana * bytes_por_pixel_del_icono);
  for (int y = 0; y < alto; ++y) {
    const guint8* fila = origen + static_cast<std::ptrdiff_t>(y) * paso;
    for (int x = 0; x < ancho; ++x) {
      const guint8* pixel = fila + static_cast<std::ptrdiff_t>(x) * canales;
      const std::uint8_t alfa = con_alfa ? pixel[3] : 255;
      if (alfa != 255) {
        return unexpected(std::string(ruta) + " is not opaque at pixel " + std::to_string(x) + "," +
                          std::to_string(y));
      }
      rgba.insert(rgba.end(), {pixel[0], pixel[1], pixel[2], alfa});
    }
  }
  return rgba;
}

std::string como_fuente(const std::vector<std::uint8_t>& rgba, std::string_view origen) {
  // Only the file's name goes in, so the source does not depend on where the checkout lives.
  if (const auto barra = origen.rfind('/'); barra != std::string_view::npos) {
    origen.remove_prefix(barra + 1);
  }
  std::string texto;
  texto += "// Generated from icons/";
  texto += origen;
  texto += " by velmor_generador_icono. Do not edit.\n";
  texto += "#include \"config/icono.hpp\"\n\nnamespace velmor::config {\n\n";
  texto += "const std::array<std::uint8_t, 4096> icono_de_ventana_rgba = {\n";
  char byte[8];
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    std::snprintf(byte, sizeof byte, "0x%02x,", rgba[i]);
    texto += i % 16 == 0 ? "    " : " ";
    texto += byte;
    if (i % 16 == 15)
      texto += '\n';
  }
  texto += "};\n\n}  // namespace velmor::config\n";
  return texto;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velmor_generador_icono ICON.png OUTPUT.cpp\n";
    return 2;
  }
  const auto rgba = decodificar(argv[1]);
  if (!rgba) {
    std::cerr << "velmor_generador_icono: " << rgba.error().mensaje << '\n';
    return 1;
  }
  // Written to a side file and renamed, so an interrupted run never leaves a half source
  // that a later build would take for up to date.
  const std::string temporal = std::string(argv[2]) + ".tmp";
  {
    std::ofstream salida(temporal, std::ios::binary | std::ios::trunc);
    salida << como_fuente(*rgba, argv[1]);
    if (!salida.flush()) {
      std::cerr << "velmor_generador_icono: cannot write " << temporal << '\n';
      return 1;
    }
  }
  if (std::rename(temporal.c_str(), argv[2]) != 0) {
    std::cerr << "velmor_generador_icono: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
