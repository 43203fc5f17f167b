// A small GTK 4 + WebKitGTK 6.0 window used to prove the end-to-end harness itself: that a
// window appears under Xvfb and can be found, measured, typed into and closed, that a page under
// a private scheme loads, and that https://velmor.app/ reaches the local stand-in inside the test
// namespace (or fails TLS without the test authority). It is test tooling, not the product.
//
// Every event it sees goes to standard output as one line, flushed at once, so the harness can
// wait for "carga-terminada URI" or "carga-fallida URI ..." without guessing at timings.
//
//   ventana_de_prueba [--titulo T] [--url U] [--pagina FICHERO] [--ancho W --alto H]
//
// Without --url it opens prueba://localhost/index.html, whose page is FICHERO or a built-in one.
// The page's document title is printed whenever it changes, so a page can report what it
// measured (the built-in one reports its viewport as "WxH").
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit/webkit.h>

static const char pagina_por_defecto[] =
    "<!doctype html><html><head><meta charset=utf-8><title>-</title>"
    "<style>html,body{margin:0;height:100%;background:#1e7a3c;color:#fff;font:32px sans-serif}"
    "</style></head><body><p>ventana de prueba</p><script>"
    "function medir(){document.title=innerWidth+'x'+innerHeight}"
    "addEventListener('resize',medir);medir();"
    "</script></body></html>";

typedef struct {
  const char* titulo;
  const char* url;
  char* pagina;
  gsize largo_pagina;
  int ancho;
  int alto;
} Opciones;

static Opciones opciones = {"Prueba", "prueba://localhost/index.html", NULL, 0, 1280, 840};

static void avisar(const char* formato, ...) G_GNUC_PRINTF(1, 2);
static void avisar(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  vprintf(formato, args);
  va_end(args);
  putchar('\n');
  fflush(stdout);
}

static void al_pedir_recurso(WebKitURISchemeRequest* peticion, gpointer datos) {
  (void)datos;
  const char* ruta = webkit_uri_scheme_request_get_path(peticion);
  avisar("recurso-privado %s", ruta);
  if (g_strcmp0(ruta, "/index.html") != 0) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no existe");
    webkit_uri_scheme_request_finish_error(peticion, error);
    g_error_free(error);
    return;
  }
  GBytes* cuerpo = opciones.pagina != NULL
                       ? g_bytes_new(opciones.pagina, opciones.largo_pagina)
                       : g_bytes_new_static(pagina_por_defecto, sizeof pagina_por_defecto - 1);
  GInputStream* flujo = g_memory_input_stream_new_from_bytes(cuerpo);
  WebKitURISchemeResponse* respuesta =
      webkit_uri_scheme_response_new(flujo, (gint64)g_bytes_get_size(cuerpo));
  webkit_uri_scheme_response_set_content_type(respuesta, "text/html; charset=utf-8");
  webkit_uri_scheme_request_finish_with_response(peticion, respuesta);
  g_object_unref(respuesta);
  g_object_unref(flujo);
  g_bytes_unref(cuerpo);
}

static void al_cambiar_carga(WebKitWebView* vista, WebKitLoadEvent evento, gpointer datos) {
  (void)datos;
  static const char* const nombres[] = {"carga-empezada", "carga-redirigida", "carga-confirmada",
                                        "carga-terminada"};
  avisar("%s %s", nombres[evento], webkit_web_view_get_uri(vista));
}

static gboolean al_fallar_carga(WebKitWebView* vista, WebKitLoadEvent evento, const char* uri,
                                GError* error, gpointer datos) {
  (void)vista;
  (void)evento;
  (void)datos;
  avisar("carga-fallida %s %s %d %s", uri, g_quark_to_string(error->domain), error->code,
         error->message);
  return FALSE;
}

static gboolean al_fallar_tls(WebKitWebView* vista, const char* uri, GTlsCertificate* certificado,
                              GTlsCertificateFlags errores, gpointer datos) {
  (void)vista;
  (void)certificado;
  (void)datos;
  avisar("tls-fallido %s %u", uri, (unsigned)errores);
  return FALSE;
}

static void al_cambiar_titulo(GObject* vista, GParamSpec* propiedad, gpointer datos) {
  (void)propiedad;
  (void)datos;
  avisar("titulo-de-pagina %s", webkit_web_view_get_title(WEBKIT_WEB_VIEW(vista)));
}

static void al_terminar_proceso_web(WebKitWebView* vista, WebKitWebProcessTerminationReason razon,
                                    gpointer datos) {
  (void)vista;
  (void)datos;
  static const char* const razones[] = {"fallo", "memoria", "api"};
  avisar("proceso-web-terminado %s",
         razon <= WEBKIT_WEB_PROCESS_TERMINATED_BY_API ? razones[razon] : "desconocida");
}

static gboolean al_pedir_cierre(GtkWindow* ventana, gpointer datos) {
  (void)ventana;
  (void)datos;
  avisar("cierre-pedido");
  return FALSE;
}

static void al_activar(GtkApplication* aplicacion, gpointer datos) {
  (void)datos;
  WebKitWebContext* contexto = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(contexto, "prueba", al_pedir_recurso, NULL, NULL);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(contexto), "prueba");

  GtkWidget* ventana = gtk_application_window_new(aplicacion);
  gtk_window_set_title(GTK_WINDOW(ventana), opciones.titulo);
  gtk_window_set_default_size(GTK_WINDOW(ventana), opciones.ancho, opciones.alto);
  g_signal_connect(ventana, "close-request", G_CALLBACK(al_pedir_cierre), NULL);

  GtkWidget* vista = webkit_web_view_new();
  gtk_widget_set_size_request(vista, 420, 560);
  g_signal_connect(vista, "load-changed", G_CALLBACK(al_cambiar_carga), NULL);
  g_signal_connect(vista, "load-failed", G_CALLBACK(al_fallar_carga), NULL);
  g_signal_connect(vista, "load-failed-with-tls-errors", G_CALLBACK(al_fallar_tls), NULL);
  g_signal_connect(vista, "notify::title", G_CALLBACK(al_cambiar_titulo), NULL);
  g_signal_connect(vista, "web-process-terminated", G_CALLBACK(al_terminar_proceso_web), NULL);
  gtk_window_set_child(GTK_WINDOW(ventana), vista);

  // Control-W closes the window the way a user would, so the harness's key sending is proven
  // against a real shortcut rather than against the X server alone.
  GtkEventController* atajos = gtk_shortcut_controller_new();
  gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(atajos), GTK_SHORTCUT_SCOPE_GLOBAL);
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(atajos),
      gtk_shortcut_new(gtk_shortcut_trigger_parse_string("<Control>w"),
                       gtk_named_action_new("window.close")));
  gtk_widget_add_controller(ventana, atajos);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vista), opciones.url);
  gtk_window_present(GTK_WINDOW(ventana));
  avisar("ventana-presentada");
}

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* clave = argv[i];
    const char* valor = argv[i + 1];
    if (strcmp(clave, "--titulo") == 0) {
      opciones.titulo = valor;
    } else if (strcmp(clave, "--url") == 0) {
      opciones.url = valor;
    } else if (strcmp(clave, "--ancho") == 0) {
      opciones.ancho = atoi(valor);
    } else if (strcmp(clave, "--alto") == 0) {
      opciones.alto = atoi(valor);
    } else if (strcmp(clave, "--pagina") == 0) {
      GError* error = NULL;
      if (!g_file_get_contents(valor, &opciones.pagina, &opciones.largo_pagina, &error)) {
        fprintf(stderr, "ventana_de_prueba: %s\n", error->message);
        return 2;
      }
    } else {
      fprintf(stderr, "ventana_de_prueba: opción desconocida %s\n", clave);
      return 2;
    }
  }
  // Not unique on the bus: two harness checks may run these side by side in one session.
  GtkApplication* aplicacion =
      gtk_application_new("app.velmor.e2e.VentanaDePrueba", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(aplicacion, "activate", G_CALLBACK(al_activar), NULL);
  int estado = g_application_run(G_APPLICATION(aplicacion), 1, argv);
  avisar("fin %d", estado);
  g_object_unref(aplicacion);
  return estado;
}
