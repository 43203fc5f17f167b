// The files a page's file input asks for, chosen in the desktop's file chooser.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace velmor::desktop {

// Opens a chooser over the window for the request and answers it once the user has: with the
// files chosen, or cancelled when none was. Files only, one or several as the input says, and
// no filter whatever types the input accepts: WebKitGTK does not say whether the input wants
// folders, so folders are never offered.
void elegir_ficheros(GtkWindow* ventana, WebKitFileChooserRequest* peticion);

}  // namespace velmor::desktop
