#pragma once

#include "url/url.hpp"

namespace velmor {

// True when the URL may be shown inside the main window.
bool se_queda_dentro(const url::Url& url);

}  // namespace velmor
