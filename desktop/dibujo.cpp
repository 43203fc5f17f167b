#include "desktop/dibujo.hpp"

#include <epoxy/gl.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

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

}  // namespace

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
  elegido = dibujo_para(renderizador_gl(gdk_display_get_default()));
  // GTK reads its renderer's name when it realizes a window, and no window exists yet. A
  // renderer the user chose stays chosen.
  if (elegido == Dibujo::por_software)
    shell::poner_variable_propia("GSK_RENDERER", "cairo");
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
