// Watches, from outside, what a user sees of a program's first window on an X display: when
// it is mapped, and then every frame drawn into it (XDamage), read back from the server.
//
//   vigia_de_marcos FONDO [FINAL]   (the page's background, and the next page's, as RRGGBB)
//
// Prints "listo" once it listens, then, with CLOCK_MONOTONIC times in seconds (the clock of
// Python's time.monotonic()):
//   mapa T                 the first top-level window is mapped
//   marco T FONDO? N RGB   a frame: whether both bottom corners of the window show FONDO
//                          (1 or 0), how many pixels of the window's middle half (rows from
//                          a quarter to three quarters of its height) are something else,
//                          and the colour of the bottom-left corner
// and ends after the first frame in FONDO with at least 1000 such pixels (the page's heading
// and isotype drawn over its background), or after 60 s. Given FINAL, the background of the
// page that replaces the first, it goes on past that frame and also prints
//   final T N              a frame with both bottom corners in FINAL and N pixels of the
//                          middle half in something else
// ending after the first such frame with N of at least 1000 (the next page painted).
// The start-up benchmark and the end-to-end tests use it; the program never does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double ahora(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int cerca(unsigned long pixel, unsigned long color) {
  for (int desplazamiento = 0; desplazamiento < 24; desplazamiento += 8) {
    const int a = (int)((pixel >> desplazamiento) & 0xff);
    const int b = (int)((color >> desplazamiento) & 0xff);
    if (abs(a - b) > 2)
      return 0;
  }
  return 1;
}

// A window that goes away while it is read is not this tool's failure.
static int ignorar(Display* x, XErrorEvent* error) {
  (void)x;
  (void)error;
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "uso: %s FONDO [FINAL] (RRGGBB)\n", argv[0]);
    return 2;
  }
  const unsigned long fondo = strtoul(argv[1], NULL, 16);
  const int con_final = argc == 3;
  const unsigned long final = con_final ? strtoul(argv[2], NULL, 16) : 0;
  Display* x = XOpenDisplay(NULL);
  if (x == NULL) {
    fprintf(stderr, "no hay pantalla\n");
    return 1;
  }
  int evento_damage = 0, error_damage = 0;
  if (!XDamageQueryExtension(x, &evento_damage, &error_damage)) {
    fprintf(stderr, "la pantalla no tiene la extensión DAMAGE\n");
    return 1;
  }
  XSetErrorHandler(ignorar);
  Window raiz = DefaultRootWindow(x);
  XSelectInput(x, raiz, SubstructureNotifyMask);
  XSync(x, False);
  printf("listo\n");
  fflush(stdout);

  Window ventana = 0;
  const double limite = ahora() + 60.0;
  while (ahora() < limite) {
    if (!XPending(x)) {
      struct timespec espera = {0, 2000000};
      nanosleep(&espera, NULL);
      continue;
    }
    XEvent e;
    XNextEvent(x, &e);
    if (ventana == 0 && e.type == MapNotify && e.xmap.event == raiz && !e.xmap.override_redirect) {
      ventana = e.xmap.window;
      printf("mapa %.6f\n", ahora());
      fflush(stdout);
      XDamageCreate(x, ventana, XDamageReportNonEmpty);
      continue;
    }
    if (ventana == 0 || e.type != evento_damage + XDamageNotify)
      continue;
    const XDamageNotifyEvent* d = (const XDamageNotifyEvent*)&e;
    XDamageSubtract(x, d->damage, None, None);
    const double t = ahora();
    XWindowAttributes atributos;
    if (!XGetWindowAttributes(x, ventana, &atributos))
      break;
    const int ancho = atributos.width, alto = atributos.height;
    XImage* imagen =
        XGetImage(x, ventana, 0, 0, (unsigned)ancho, (unsigned)alto, AllPlanes, ZPixmap);
    if (imagen == NULL)
      continue;
    const unsigned long esquina = XGetPixel(imagen, 4, alto - 5);
    const int de_fondo =
        cerca(esquina, fondo) && cerca(XGetPixel(imagen, ancho - 5, alto - 5), fondo);
    const int de_final =
        con_final && cerca(esquina, final) && cerca(XGetPixel(imagen, ancho - 5, alto - 5), final);
    long cuantos = 0;
    long sobre_final = 0;
    for (int fila = alto / 4; fila < 3 * alto / 4; fila += 2) {
      for (int columna = 0; columna < ancho; columna += 2) {
        const unsigned long pixel = XGetPixel(imagen, columna, fila);
        cuantos += !cerca(pixel, fondo);
        sobre_final += de_final && !cerca(pixel, final);
      }
    }
    cuantos *= 4;  // one pixel in four is read
    sobre_final *= 4;
    XDestroyImage(imagen);
    printf("marco %.6f %d %ld %06lX\n", t, de_fondo, cuantos, esquina & 0xffffff);
    if (de_final)
      printf("final %.6f %ld\n", t, sobre_final);
    fflush(stdout);
    if (con_final ? de_final && sobre_final >= 1000 : de_fondo && cuantos >= 1000)
      break;
  }
  XCloseDisplay(x);
  return 0;
}
