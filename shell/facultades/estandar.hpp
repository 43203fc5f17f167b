#pragma once

#include <memory>
#include <vector>

#include "shell/facultad.hpp"

namespace velmor::shell {

// The shell's standard facilities in the order they are registered and initialised: path,
// event, window, webview, app, resources, image, menu, and then the channel facility through
// which pages fetch data streamed to them.
std::vector<std::unique_ptr<Facultad>> facultades_estandar();

}  // namespace velmor::shell
