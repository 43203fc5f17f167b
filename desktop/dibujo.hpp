// Who draws the window. On a desktop with a GPU, GTK and WebKit draw with GL, as they choose
// by themselves. Where GL is Mesa's software rasterizer (virtual machines, remote desktops,
// machines without a GL driver), GL is the dearest way to draw: every frame of the launch
// page's pulsing dots would be composited twice on the CPU, by WebKit and then by GTK, over
// the whole window. There the window is drawn with cairo and WebKit paints without
// accelerated compositing, which draws the same pixels for a fraction of the cost.
#pragma once

#include <string_view>

namespace velmor::shell {
class Nucleo;
struct RegistroDeVentana;
}  // namespace velmor::shell

namespace velmor::desktop {

enum class Dibujo { por_gpu, por_software };

// From the GL renderer's name as GL reports it (GL_RENDERER); an empty name means that no GL
// context could be made, and GTK would then draw with cairo anyway.
Dibujo dibujo_para(std::string_view renderizador_gl);

// Once, before any window exists: asks GL who renders and, where that is software, has GTK
// draw the windows with cairo (unless the user chose a renderer for GTK).
void elegir_dibujo(shell::Nucleo& nucleo);

// For each web view: without a GPU, no accelerated compositing.
void configurar_dibujo(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

// What elegir_dibujo found; por_gpu until it has run.
Dibujo dibujo_elegido();

}  // namespace velmor::desktop
