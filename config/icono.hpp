// The default window icon: config/icons/32x32.png, decoded when the program is built.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmor::config {

inline constexpr std::size_t lado_del_icono_de_ventana = 32;
inline constexpr std::size_t bytes_por_pixel_del_icono = 4;

// 32 × 32 pixels of 8-bit RGBA, rows from top to bottom, every pixel opaque. The shell gives it
// to windows created without an icon of their own.
extern const std::array<std::uint8_t, lado_del_icono_de_ventana * lado_del_icono_de_ventana *
                                          bytes_por_pixel_del_icono>
    icono_de_ventana_rgba;

}  // namespace velmor::config
