// A window to drag from, as a file manager or an editor would: a drag that starts anywhere on
// it offers either the files named on the command line (a file list, which GTK carries to
// other applications as text/uri-list) or, with --texto, a piece of plain text. It is test
// tooling, not the product.
//
//   fuente_de_arrastre [--titulo T] [--texto TEXTO | FICHERO...]
//
// It prints "lista" once its window is up and, for each drag, "arrastre-empieza" and then
// "arrastre-termina ACCION" (copy, move, link or none: what the drop site chose), each line
// flushed at once.
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

typedef struct {
  const char* titulo;
  const char* texto;
  GSList* ficheros;  // GFile*
} Opciones;

static Opciones opciones = {"Fuente de arrastre", NULL, NULL};

static void avisar(const char* linea) {
  puts(linea);
  fflush(stdout);
}

static GdkContentProvider* al_preparar(GtkDragSource* fuente, double x, double y, gpointer datos) {
  (void)fuente;
  (void)x;
  (void)y;
  (void)datos;
  if (opciones.texto != NULL) {
    return gdk_content_provider_new_typed(G_TYPE_STRING, opciones.texto);
  }
  GdkFileList* lista = gdk_file_list_new_from_list(opciones.ficheros);
  GdkContentProvider* proveedor = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, lista);
  g_boxed_free(GDK_TYPE_FILE_LIST, lista);
  return proveedor;
}

static void al_empezar(GtkDragSource* fuente, GdkDrag* arrastre, gpointer datos) {
  (void)fuente;
  (void)arrastre;
  (void)datos;
  avisar("arrastre-empieza");
}

static void al_terminar(GtkDragSource* fuente, GdkDrag* arrastre, gboolean borrar, gpointer datos) {
  (void)fuente;
  (void)borrar;
  (void)datos;
  const GdkDragAction accion = gdk_drag_get_selected_action(arrastre);
  const char* nombre = accion == GDK_ACTION_COPY   ? "copy"
                       : accion == GDK_ACTION_MOVE ? "move"
                       : accion == GDK_ACTION_LINK ? "link"
                                                   : "none";
  printf("arrastre-termina %s\n", nombre);
  fflush(stdout);
}

static void al_cancelar(GtkDragSource* fuente, GdkDrag* arrastre, GdkDragCancelReason motivo,
                        gpointer datos) {
  (void)fuente;
  (void)arrastre;
  (void)datos;
  printf("arrastre-cancelado %d\n", (int)motivo);
  fflush(stdout);
}

static void al_mostrar(GtkWidget* ventana, gpointer datos) {
  (void)ventana;
  (void)datos;
  avisar("lista");
}

static void al_activar(GtkApplication* aplicacion, gpointer datos) {
  (void)datos;
  GtkWidget* ventana = gtk_application_window_new(aplicacion);
  gtk_window_set_title(GTK_WINDOW(ventana), opciones.titulo);
  gtk_window_set_default_size(GTK_WINDOW(ventana), 240, 240);
  GtkWidget* etiqueta = gtk_label_new(opciones.texto != NULL ? "texto" : "ficheros");
  gtk_window_set_child(GTK_WINDOW(ventana), etiqueta);

  GtkDragSource* fuente = gtk_drag_source_new();
  gtk_drag_source_set_actions(fuente, GDK_ACTION_COPY | GDK_ACTION_MOVE);
  g_signal_connect(fuente, "prepare", G_CALLBACK(al_preparar), NULL);
  g_signal_connect(fuente, "drag-begin", G_CALLBACK(al_empezar), NULL);
  g_signal_connect(fuente, "drag-end", G_CALLBACK(al_terminar), NULL);
  g_signal_connect(fuente, "drag-cancel", G_CALLBACK(al_cancelar), NULL);
  gtk_widget_add_controller(etiqueta, GTK_EVENT_CONTROLLER(fuente));
  g_signal_connect(ventana, "map", G_CALLBACK(al_mostrar), NULL);
  gtk_window_present(GTK_WINDOW(ventana));
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--titulo") == 0 && i + 1 < argc) {
      opciones.titulo = argv[++i];
    } else if (strcmp(argv[i], "--texto") == 0 && i + 1 < argc) {
      opciones.texto = argv[++i];
    } else {
      opciones.ficheros =
          g_slist_append(opciones.ficheros, g_file_new_for_commandline_arg(argv[i]));
    }
  }
  GtkApplication* aplicacion =
      gtk_application_new("app.velmor.pruebas.FuenteDeArrastre", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(aplicacion, "activate", G_CALLBACK(al_activar), NULL);
  const int estado = g_application_run(G_APPLICATION(aplicacion), 1, argv);
  g_object_unref(aplicacion);
  return estado;
}
