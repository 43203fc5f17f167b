#include "config/icono.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace velmor::config {
namespace {

constexpr std::size_t kLado = lado_del_icono_de_ventana;

struct Rgba {
  std::uint8_t r, g, b, a;
};

Rgba pixel(std::size_t x, std::size_t y) {
  const std::uint8_t* p = &icono_de_ventana_rgba[(y * kLado + x) * bytes_por_pixel_del_icono];
  return {p[0], p[1], p[2], p[3]};
}

bool es_terracota(Rgba p) {
  return p.r == 184 && p.g == 72 && p.b == 27 && p.a == 255;
}

bool es_blanco_roto(Rgba p) {
  return std::abs(p.r - 247) <= 3 && std::abs(p.g - 245) <= 3 && std::abs(p.b - 242) <= 3;
}

TEST(IconoDeVentana, EsOpacoConFondoTerracotaYGlifoClaroEnElCentro) {
  static_assert(sizeof(icono_de_ventana_rgba) == 4096);
  for (std::size_t y = 0; y < kLado; ++y) {
    for (std::size_t x = 0; x < kLado; ++x) {
      ASSERT_EQ(pixel(x, y).a, 255) << "pixel " << x << "," << y;
    }
  }
  for (auto [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) {
    EXPECT_TRUE(es_terracota(pixel(x, y))) << "corner " << x << "," << y;
  }
  // The square fills the whole image: the glyph keeps clear of its edges.
  for (std::size_t i = 0; i < kLado; ++i) {
    EXPECT_TRUE(es_terracota(pixel(i, 0)) && es_terracota(pixel(i, kLado - 1)) &&
                es_terracota(pixel(0, i)) && es_terracota(pixel(kLado - 1, i)))
        << "edge at " << i;
  }
  int claros = 0;
  for (std::size_t y = 8; y < 24; ++y) {
    for (std::size_t x = 8; x < 24; ++x)
      claros += es_blanco_roto(pixel(x, y)) ? 1 : 0;
  }
  // The letter covers well over a third of the middle; a few stray pixels would not do.
  EXPECT_GT(claros, 16 * 16 / 3);
}

// The table must be the committed PNG exactly, pixel by pixel in reading order: a flipped,
// transposed or channel-swapped decoding would still pass the colour checks above.
TEST(IconoDeVentana, EsElPngDelPaqueteFilaAFila) {
  GError* error = nullptr;
  GdkPixbuf* png = gdk_pixbuf_new_from_file(VELMOR_ICONO_PNG, &error);
  ASSERT_NE(png, nullptr) << (error ? error->message : "");
  ASSERT_EQ(gdk_pixbuf_get_width(png), 32);
  ASSERT_EQ(gdk_pixbuf_get_height(png), 32);
  const int canales = gdk_pixbuf_get_n_channels(png);
  const int paso = gdk_pixbuf_get_rowstride(png);
  const guint8* datos = gdk_pixbuf_read_pixels(png);
  int distintos = 0;
  for (std::size_t y = 0; y < kLado; ++y) {
    for (std::size_t x = 0; x < kLado; ++x) {
      const guint8* p = datos + y * paso + x * canales;
      const Rgba esperado{p[0], p[1], p[2], gdk_pixbuf_get_has_alpha(png) ? p[3] : guint8{255}};
      const Rgba real = pixel(x, y);
      if (real.r != esperado.r || real.g != esperado.g || real.b != esperado.b ||
          real.a != esperado.a) {
        ++distintos;
      }
    }
  }
  g_object_unref(png);
  EXPECT_EQ(distintos, 0);
}

}  // namespace
}  // namespace velmor::config
