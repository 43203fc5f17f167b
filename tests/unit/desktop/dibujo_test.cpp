#include "desktop/dibujo.hpp"

#include <gtest/gtest.h>

#include "desktop/fondo.hpp"

namespace velmor::desktop {
namespace {

// GL_RENDERER as Mesa and the vendors' drivers report it.
TEST(Dibujo, SoloElRasterizadorDeMesaCuentaComoSoftware) {
  struct Caso {
    const char* renderizador;
    Dibujo esperado;
  };
  const Caso casos[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", Dibujo::por_software},
      {"softpipe", Dibujo::por_software},
      {"Mesa X11 swrast", Dibujo::por_software},
      {"Software Rasterizer", Dibujo::por_software},
      {"", Dibujo::por_software},  // no GL at all: GTK draws with cairo anyway
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Dibujo::por_gpu},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", Dibujo::por_gpu},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", Dibujo::por_gpu},
      {"virgl (Intel(R) UHD Graphics)", Dibujo::por_gpu},   // a virtual GPU backed by a real one
      {"SVGA3D; build: RELEASE;  LLVM;", Dibujo::por_gpu},  // VMware's adapter
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.renderizador);
    EXPECT_EQ(dibujo_para(c.renderizador), c.esperado);
  }
}

// Every buffer of a frame fits under the mmap threshold, and a whole frame's buffers stay
// at the heap's top; past what glibc's heap takes, the allocator is left as it is.
TEST(Dibujo, ElMonticuloGuardaLosMarcosQueCabenEnEl) {
  constexpr std::size_t mib = std::size_t{1} << 20;
  const std::size_t hd = std::size_t{1920} * 1080 * 4;
  const std::size_t uhd = std::size_t{3840} * 2160 * 4;
  const std::optional<Retencion> de_hd = retencion_para(hd);
  ASSERT_TRUE(de_hd.has_value());
  EXPECT_GT(de_hd->umbral_de_mmap, hd);
  EXPECT_GE(de_hd->umbral_de_recorte, 3 * hd);
  // Near the ceiling the threshold stops at glibc's largest and still covers the frame.
  const std::optional<Retencion> de_uhd = retencion_para(uhd);
  ASSERT_TRUE(de_uhd.has_value());
  EXPECT_EQ(de_uhd->umbral_de_mmap, 32 * mib);
  EXPECT_GT(de_uhd->umbral_de_mmap, uhd);
  EXPECT_FALSE(retencion_para(std::size_t{5120} * 2880 * 4).has_value());  // 5K: 59 MB
  EXPECT_FALSE(retencion_para(0).has_value());
}

TEST(Fondo, ElEsquemaSigueAlColorDelTextoDelTemaCargado) {
  struct Caso {
    const char* tema;
    double r, v, a;
    Esquema esperado;
  };
  // The text colours of GTK 4's own themes, and the two sides of the middle.
  constexpr Caso casos[] = {
      {"Adwaita", 0x2e / 255.0, 0x34 / 255.0, 0x36 / 255.0, Esquema::claro},
      {"Adwaita:dark", 1.0, 1.0, 1.0, Esquema::oscuro},
      {"Adwaita:dark, menus", 0xee / 255.0, 0xee / 255.0, 0xec / 255.0, Esquema::oscuro},
      {"HighContrast", 0.0, 0.0, 0.0, Esquema::claro},
      {"HighContrastInverse", 1.0, 1.0, 1.0, Esquema::oscuro},
      {"mid grey, below", 0.73, 0.73, 0.73, Esquema::claro},
      {"mid grey, above", 0.74, 0.74, 0.74, Esquema::oscuro},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(esquema_por_el_texto(c.r, c.v, c.a), c.esperado) << c.tema;
}

}  // namespace
}  // namespace velmor::desktop
