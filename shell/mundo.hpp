#pragma once

namespace velmor::shell {

// The script world of the shell's own scripts. Page scripts live in the page's main world and
// can neither see nor change what runs here.
inline constexpr const char* mundo_de_scripts_propio = "velmor";

}  // namespace velmor::shell
