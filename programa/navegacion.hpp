// The navigation policy: which addresses the main window may show.
#pragma once

#include "url/url.hpp"

namespace velmor {

// True when `url` may be shown inside the main window: the program's own pages, the web
// application's host and the hosts of `config::hosts_permitidos` (each with every host below
// it). Pure and allocation-free; callable from any thread.
bool se_queda_dentro(const url::Url& url);

}  // namespace velmor
