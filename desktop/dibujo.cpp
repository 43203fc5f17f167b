#include "desktop/dibujo.hpp"

#include <epoxy/gl.h>
#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "shell/entorno_propio.hpp"
#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

// Mesa's software rasterizers by the names they report. Virtual GPUs (virgl, the VMware
// adapter, zink over a real device) hand the work to a host GPU and are not on this list.
constexpr std::array<std::string_view, 4> rasterizadores_por_software = {
    "llvmpipe", "softpipe", "swrast", "software rasterizer"};

Dibujo elegido = Dibujo::por_gpu;

std::string en_minusculas(std::string_view texto) {
  std::string resultado(texto);
  for (char& c : resultado)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return resultado;
}

// The display's GL, asked once through a context of its own. GTK prepares the same GL for
// its renderer when the first window is realized, so the question costs little that the
// window would not have paid anyway.
std::string renderizador_gl(GdkDisplay* pantalla) {
  if (pantalla == nullptr)
    return {};
  // Each step runs only if the one before succeeded, so the error is set at most once.
  g_autoptr(GError) error = nullptr;
  if (!gdk_display_prepare_gl(pantalla, &error))
    return {};
  g_autoptr(GdkGLContext) contexto = gdk_display_create_gl_context(pantalla, &error);
  if (contexto == nullptr || !gdk_gl_context_realize(contexto, &error))
    return {};
  gdk_gl_context_make_current(contexto);
  const auto* nombre = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::string renderizador = nombre == nullptr ? "" : nombre;
  gdk_gl_context_clear_current();
  return renderizador;
}

// glibc takes no block larger than this from its heap (its largest mmap threshold on 64-bit).
constexpr std::size_t mayor_umbral_de_mmap = std::size_t{32} << 20;

// The largest monitor's frame in bytes, never less than a full-HD one: that is also the
// answer before the display has named its monitors, as a Wayland display may not have yet.
std::size_t bytes_del_mayor_monitor(GdkDisplay* pantalla) {
  constexpr std::size_t por_pixel = 4;
  std::size_t mayor = std::size_t{1920} * 1080 * por_pixel;
  if (pantalla == nullptr)
    return mayor;
  GListModel* monitores = gdk_display_get_monitors(pantalla);
  const guint cuantos = g_list_model_get_n_items(monitores);
  for (guint i = 0; i < cuantos; ++i) {
    g_autoptr(GdkMonitor) monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitores, i));
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const auto escala =
        static_cast<std::size_t>(std::max(1, gdk_monitor_get_scale_factor(monitor)));
    const std::size_t bytes = static_cast<std::size_t>(std::max(0, area.width)) *
                              static_cast<std::size_t>(std::max(0, area.height)) * escala * escala *
                              por_pixel;
    mayor = std::max(mayor, bytes);
  }
  return mayor;
}

void retener_los_marcos(GdkDisplay* pantalla) {
  const std::optional<Retencion> retencion = retencion_para(bytes_del_mayor_monitor(pantalla));
  if (!retencion)
    return;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(retencion->umbral_de_mmap));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(retencion->umbral_de_recorte));
}

}  // namespace

std::optional<Retencion> retencion_para(std::size_t bytes_por_marco) {
  // A frame holds up to three buffers the window's size at once (the frame being painted, the
  // web view's picture of its page, cairo's copy of it on the way to the display), so four
  // frames' worth stays at the heap's top; any one of them, with room to spare, comes from it.
  if (bytes_por_marco == 0 || bytes_por_marco >= mayor_umbral_de_mmap)
    return std::nullopt;
  return Retencion{std::min(2 * bytes_por_marco, mayor_umbral_de_mmap), 4 * bytes_por_marco};
}

Dibujo dibujo_para(std::string_view renderizador_gl) {
  if (renderizador_gl.empty())
    return Dibujo::por_software;
  const std::string nombre = en_minusculas(renderizador_gl);
  for (std::string_view software : rasterizadores_por_software) {
    if (nombre.find(software) != std::string::npos)
      return Dibujo::por_software;
  }
  return Dibujo::por_gpu;
}

void elegir_dibujo(shell::Nucleo& /*nucleo*/) {
  GdkDisplay* pantalla = gdk_display_get_default();
  elegido = dibujo_para(renderizador_gl(pantalla));
  if (elegido != Dibujo::por_software)
    return;
  // GTK reads its renderer's name when it realizes a window, and no window exists yet. A
  // renderer the user chose stays chosen.
  shell::poner_variable_propia("GSK_RENDERER", "cairo");
  retener_los_marcos(pantalla);
}

void configurar_dibujo(shell::Nucleo& /*nucleo*/, shell::RegistroDeVentana& registro) {
  if (elegido != Dibujo::por_software)
    return;
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(registro.vista),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

Dibujo dibujo_elegido() {
  return elegido;
}

}  // namespace velmor::desktop
