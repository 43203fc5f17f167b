#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/resultado.hpp"

namespace velmor {

inline constexpr std::size_t pila_de_8_mib = std::size_t{8} * 1024 * 1024;

// Runs `trabajo` on a new thread with a stack of `bytes` and waits for it to end. Fails, with
// the system's description, only when the thread cannot be created.
expected<void, Error> en_hilo_con_pila(std::size_t bytes, std::function<void()> trabajo);

}  // namespace velmor
