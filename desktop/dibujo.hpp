// Who draws the window. On a desktop with a GPU, GTK and WebKit draw with GL, as they choose
// by themselves. Where GL is Mesa's software rasterizer (virtual machines, remote desktops,
// machines without a GL driver), GL is the dearest way to draw: every frame of the launch
// page's pulsing dots would be composited twice on the CPU, by WebKit and then by GTK, over
// the whole window. There the window is drawn with cairo and WebKit paints without
// accelerated compositing, which draws the same pixels for a fraction of the cost.
//
// Drawn with cairo, GTK still allocates each frame's buffers anew, each the size of the
// window, and frees them when the frame is out. glibc hands memory that large straight back
// to the kernel, which must then zero fresh pages for the next frame: at display rate that
// doubled the UI process's cost of an animation. Where the window is drawn in software, the
// allocator keeps the freed buffers for the next frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "shell/extensiones.hpp"

namespace velmor::desktop {

enum class Dibujo { por_gpu, por_software };

// From the GL renderer's name as GL reports it (GL_RENDERER); an empty name means that no GL
// context could be made, and GTK would then draw with cairo anyway.
Dibujo dibujo_para(std::string_view renderizador_gl);

// What the allocator keeps back for the next frame, for frames of `bytes_por_marco` (the
// largest monitor's pixels, four bytes each): nothing where such a frame would be too large
// for glibc to take from its heap at all.
struct Retencion {
  std::size_t umbral_de_mmap;     // blocks up to this size come from the heap
  std::size_t umbral_de_recorte;  // free memory up to this size stays at the heap's top
};
std::optional<Retencion> retencion_para(std::size_t bytes_por_marco);

// Once, before any window exists: asks GL who renders and, where that is software, has GTK
// draw the windows with cairo (unless the user chose a renderer for GTK) and the allocator
// keep frames' buffers.
void elegir_dibujo(shell::Nucleo& nucleo);

// For each web view: without a GPU, no accelerated compositing.
void configurar_dibujo(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro);

// What elegir_dibujo found; por_gpu until it has run.
Dibujo dibujo_elegido();

}  // namespace velmor::desktop
