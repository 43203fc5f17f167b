// The floor for the start-up benchmark: the least a GTK 4 + WebKitGTK 6.0 program can do to
// show what Velmor shows at start. One application registered on the session bus, one window
// whose web view is 1280 x 840 (minimum 420 x 560), one page of the same size and kind as the
// launch page (an SVG and the two WOFF2 fonts) served from memory under a private scheme.
// The page probes https://velmor.app/ and replaces itself with it, exactly as the launch page
// does, so that medir.py can time both programs by the same marker. Whatever Velmor costs
// beyond this is the program's own.
//
//   velmor_suelo [DIRECCION]
//
// Given an address, the window loads it directly instead: the bare view that opens the web
// application with no launch page before it, for the start-up over a slow link.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit/webkit.h>

static const char prefijo[] = "/app/velmor/suelo";

static const char* tipo_de(const char* ruta) {
  static const struct {
    const char* extension;
    const char* tipo;
  } tipos[] = {
      {".html", "text/html; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".woff2", "font/woff2"},
  };
  for (size_t i = 0; i < G_N_ELEMENTS(tipos); ++i) {
    if (g_str_has_suffix(ruta, tipos[i].extension)) {
      return tipos[i].tipo;
    }
  }
  return "application/octet-stream";
}

static void al_pedir_recurso(WebKitURISchemeRequest* peticion, gpointer datos) {
  (void)datos;
  const char* ruta = webkit_uri_scheme_request_get_path(peticion);
  if (ruta == NULL || strcmp(ruta, "/") == 0) {
    ruta = "/index.html";
  }
  char* clave = g_strconcat(prefijo, ruta, NULL);
  GError* error = NULL;
  GBytes* cuerpo = g_resources_lookup_data(clave, G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  g_free(clave);
  if (cuerpo == NULL) {
    webkit_uri_scheme_request_finish_error(peticion, error);
    g_error_free(error);
    return;
  }
  GInputStream* flujo = g_memory_input_stream_new_from_bytes(cuerpo);
  WebKitURISchemeResponse* respuesta =
      webkit_uri_scheme_response_new(flujo, (gint64)g_bytes_get_size(cuerpo));
  webkit_uri_scheme_response_set_content_type(respuesta, tipo_de(ruta));
  webkit_uri_scheme_request_finish_with_response(peticion, respuesta);
  g_object_unref(respuesta);
  g_object_unref(flujo);
  g_bytes_unref(cuerpo);
}

static const char* direccion = "suelo://localhost/index.html";

static void al_activar(GtkApplication* aplicacion, gpointer datos) {
  (void)datos;
  WebKitWebContext* contexto = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(contexto, "suelo", al_pedir_recurso, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(contexto), "suelo");

  GtkWidget* ventana = gtk_application_window_new(aplicacion);
  gtk_window_set_title(GTK_WINDOW(ventana), "Suelo");
  gtk_window_set_default_size(GTK_WINDOW(ventana), 1280, 840);
  GtkWidget* vista = webkit_web_view_new();
  gtk_widget_set_size_request(vista, 420, 560);
  gtk_window_set_child(GTK_WINDOW(ventana), vista);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vista), direccion);
  gtk_window_present(GTK_WINDOW(ventana));
}

int main(int argc, char** argv) {
  if (argc > 2) {
    fprintf(stderr, "uso: %s [DIRECCION]\n", argv[0]);
    return 2;
  }
  if (argc == 2) {
    direccion = argv[1];
  }
  GtkApplication* aplicacion = gtk_application_new("app.velmor.Suelo", G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(aplicacion, "activate", G_CALLBACK(al_activar), NULL);
  int estado = g_application_run(G_APPLICATION(aplicacion), 1, argv);
  g_object_unref(aplicacion);
  return estado;
}
