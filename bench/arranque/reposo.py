#!/usr/bin/python3
"""What a window left open costs: CPU and wake-ups of Velmor against the floor (velmor_suelo),
in each state the launch page and the web application can sit in, under Xvfb with Mesa's
software renderer.

    /usr/bin/python3 bench/arranque/reposo.py --velmor build/programa/velmor \\
        --suelo build/bench/arranque/velmor_suelo [--veces 3]

(or `cmake --build <dir> --target medir_reposo`). Like medir.py it runs inside the end-to-end
namespace, with a fresh display, bus, HOME and site data for every run, and the two programs
alternate, the order flipping every round. The display runs openbox, so that minimizing
means what it means on a desktop: the manager unmaps the window and marks it iconic.

With --wayland the display is a headless weston instead (pixman renderer), and the column
for the X server is weston's. Nothing there can minimize a window or switch workspaces from
outside, so those two states are not measured; nor is reduced motion, which GTK takes there
from the desktop's settings service and not from settings.ini.

The states, each read from /proc over a fixed stretch of time:

- animating: the opening block with its three pulsing dots, while the probe hangs (the
  stand-in accepts the connection and never answers), from 1.5 s to 7.5 s after the probe's
  connection;
- black-holed loop: one whole cycle of that network, from one probe's connection to the
  next (8 s opening until the probe times out, then 10 s offline);
- offline: nothing listening (connections refused), the offline block with its 10 s retries;
- application: the web application's page, static, after it has loaded;
- reduced motion: the opening block with animations turned off in GTK's settings;
- minimized: the opening block animating behind a minimized window;
- hidden: the same on another workspace of the window manager (the window unmapped, not
  iconic).

CPU is utime + stime of every process in the program's tree (the UI process, the web and
network processes, their bwrap wrappers and proxies), in % of one core; the X server's share
is printed apart. Wake-ups are the voluntary context switches of every thread of the tree:
each is a thread that went to sleep and was woken again. Page faults (minor ones, of the
whole tree) show memory handed back to the kernel and asked for again frame after frame.
"""

import argparse
import os
import statistics
import sys
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "..", "tests", "e2e"))

import velmor_e2e  # noqa: E402
from medir import PAGINA_DE_LA_APLICACION  # noqa: E402  (the same stand-in page for both)

TITULOS = {"velmor": "Velmor", "suelo": "Suelo"}
HZ = os.sysconf("SC_CLK_TCK")

ESTADOS = (("animando", "abriendo, puntos animados"),
           ("bucle", "red en agujero negro (ciclo 18 s)"),
           ("sin_red", "sin red, nada escucha"),
           ("aplicacion", "página de la aplicación, quieta"),
           ("reducido", "abriendo, movimiento reducido"),
           ("minimizada", "minimizada, animando"),
           ("oculta", "en otro escritorio, animando"))


def _ticks_y_fallos(pid):
    """CPU ticks (utime + stime) and minor page faults of a process."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            campos = f.read().rsplit(")", 1)[1].split()
        return int(campos[11]) + int(campos[12]), int(campos[7])
    except (OSError, IndexError, ValueError):
        return None


def _ticks(pid):
    medida = _ticks_y_fallos(pid)
    return None if medida is None else medida[0]


def _despertares(pid):
    """Voluntary context switches of each thread of a process, by thread id."""
    por_hilo = {}
    try:
        hilos = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return por_hilo
    for hilo in hilos:
        try:
            with open(f"/proc/{pid}/task/{hilo}/status") as f:
                for linea in f:
                    if linea.startswith("voluntary_ctxt_switches:"):
                        por_hilo[int(hilo)] = int(linea.split()[1])
                        break
        except OSError:
            pass
    return por_hilo


def _clase(pid, raiz):
    if pid == raiz:
        return "ui"
    try:
        with open(f"/proc/{pid}/comm") as f:
            nombre = f.read().strip()
    except OSError:
        return "otros"
    if nombre.startswith("WebKitWebProces"):
        return "web"
    if nombre.startswith("WebKitNetworkP"):
        return "red"
    return "otros"


class Foto:
    """CPU ticks and wake-ups of each process of a tree, and of the X server, at one instant."""

    def __init__(self, proceso, servidor_x):
        self.tiempo = time.monotonic()
        self.arbol, self.hilos, self.clases, self.fallos = {}, {}, {}, {}
        for pid in proceso.descendientes():
            medida = _ticks_y_fallos(pid)
            if medida is not None:
                self.arbol[pid], self.fallos[pid] = medida
                self.clases[pid] = _clase(pid, proceso.pid)
                self.hilos.update(_despertares(pid))
        self.x = _ticks(servidor_x) or 0


def entre(antes, despues):
    """CPU in % of one core, wake-ups per second, and the X server's CPU, between two photos.
    A process or thread born in between counts from zero; one gone in between is lost (none
    should be, in a steady state)."""
    segundos = despues.tiempo - antes.tiempo
    por_clase = dict.fromkeys(("ui", "web", "red", "otros"), 0)
    for pid, t in despues.arbol.items():
        por_clase[despues.clases[pid]] += t - antes.arbol.get(pid, 0)
    despertares = sum(d - antes.hilos.get(tid, 0) for tid, d in despues.hilos.items())
    fallos = sum(f - antes.fallos.get(pid, 0) for pid, f in despues.fallos.items())
    r = {clase: 100.0 * t / HZ / segundos for clase, t in por_clase.items()}
    r.update({"cpu": sum(r.values()), "despertares": despertares / segundos,
              "fallos": fallos / segundos,
              "x": 100.0 * (despues.x - antes.x) / HZ / segundos})
    return r


def esperar_hasta_el(instante):
    quedan = instante - time.monotonic()
    if quedan > 0:
        time.sleep(quedan)


def _conexion(e, numero, tiempo=60):
    velmor_e2e.esperar_hasta(lambda: len(e.servidor.conexiones()) > numero, tiempo,
                             que=f"la conexión {numero + 1} de la sonda")
    return e.servidor.conexiones()[numero]


def _foto_en(proceso, servidor_x, instante):
    esperar_hasta_el(instante)
    return Foto(proceso, servidor_x)


def _arrancar(e, programa, nombre, entorno=None):
    proceso = e.arrancar([programa], entorno_extra=entorno, nombre=nombre)
    # Under Wayland no window can be looked up from outside: the probe's connection, which
    # every measure waits for, says that the page runs.
    ventana = e.ventana(TITULOS[nombre], pid=proceso.pid, tiempo=90) if e.x11 else None
    return proceso, ventana


def _servidor_grafico(e):
    """The display server's pid: Xvfb's, or weston's under Wayland."""
    return e.pantalla._xvfb.pid if e.x11 else e.pantalla._weston.pid


def _escenario(nombre, **opciones):
    # A window manager exists only for X11; weston is its own.
    return velmor_e2e.Escenario(nombre, gestor_de_ventanas=not velmor_e2e.pantalla_wayland(),
                                **opciones)


def medir_agujero_negro(programa, nombre, vuelta, entorno):
    """Animating, one black-holed cycle, then minimized and on another workspace, in one run."""
    r = {}
    with _escenario(f"reposo-{nombre}-agujero-{vuelta}") as e:
        e.servidor.mudo(True)
        proceso, ventana = _arrancar(e, programa, nombre, entorno)
        x = _servidor_grafico(e)
        c0 = _conexion(e, 0)
        inicio = _foto_en(proceso, x, c0)
        a = _foto_en(proceso, x, c0 + 1.5)
        b = _foto_en(proceso, x, c0 + 7.5)
        r["animando"] = entre(a, b)
        c1 = _conexion(e, 1)
        fin = Foto(proceso, x)
        r["bucle"] = entre(inicio, fin)
        if ventana is None:
            return r
        # Minimized a moment into the next attempt, while the dots would be animating.
        e.pantalla.ejecutar("xdotool", "windowminimize", "--sync", str(ventana.id))
        a = _foto_en(proceso, x, c1 + 1.5)
        b = _foto_en(proceso, x, c1 + 7.5)
        r["minimizada"] = entre(a, b)
        c2 = _conexion(e, 2)
        e.pantalla.ejecutar("xdotool", "windowactivate", "--sync", str(ventana.id))
        e.pantalla.ejecutar("xdotool", "set_desktop", "1")
        a = _foto_en(proceso, x, c2 + 1.5)
        b = _foto_en(proceso, x, c2 + 7.5)
        r["oculta"] = entre(a, b)
        if not proceso.vivo():
            raise SystemExit(f"{nombre} terminó antes de tiempo ({proceso.estado})")
    return r


def medir_sin_red_y_aplicacion(programa, nombre, vuelta, entorno):
    r = {}
    with _escenario(f"reposo-{nombre}-sin-red-{vuelta}", servidor="parado") as e:
        e.servidor.ruta("/", cuerpo=PAGINA_DE_LA_APLICACION)
        proceso, _ = _arrancar(e, programa, nombre, entorno)
        x = _servidor_grafico(e)
        a = _foto_en(proceso, x, time.monotonic() + 2.0)
        b = _foto_en(proceso, x, a.tiempo + 12.0)  # at least one retry falls inside
        r["sin_red"] = entre(a, b)
        e.servidor.arrancar()
        e.servidor.esperar_informe(lambda d: "cargada" in d, tiempo=60)
        a = _foto_en(proceso, x, time.monotonic() + 1.5)
        b = _foto_en(proceso, x, a.tiempo + 6.0)
        r["aplicacion"] = entre(a, b)
    return r


def medir_movimiento_reducido(programa, nombre, vuelta, entorno):
    with _escenario(f"reposo-{nombre}-reducido-{vuelta}") as e:
        gtk = os.path.join(e.grabador.configuracion, "gtk-4.0")
        os.makedirs(gtk)
        with open(os.path.join(gtk, "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-enable-animations=0\n")
        e.servidor.mudo(True)
        proceso, _ = _arrancar(e, programa, nombre, entorno)
        x = _servidor_grafico(e)
        c0 = _conexion(e, 0)
        a = _foto_en(proceso, x, c0 + 1.5)
        b = _foto_en(proceso, x, c0 + 7.5)
        return {"reducido": entre(a, b)}


ESCENARIOS = {"agujero": medir_agujero_negro, "sin-red": medir_sin_red_y_aplicacion,
              "reducido": medir_movimiento_reducido}


def medir_una_vez(programa, nombre, vuelta, entorno, escenarios):
    r = {}
    for escenario in escenarios:
        r.update(ESCENARIOS[escenario](programa, nombre, vuelta, entorno))
    return r


def main():
    opciones = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    opciones.add_argument("--velmor", required=True, help="the program's binary")
    opciones.add_argument("--suelo", required=True, help="the floor's binary (velmor_suelo)")
    opciones.add_argument("--veces", type=int, default=3, help="rounds (default 3)")
    opciones.add_argument("--entorno-velmor", action="append", default=[], metavar="VAR=VALOR",
                          help="an environment variable for the program only, to try a "
                               "setting by hand (repeatable)")
    opciones.add_argument("--escenarios", default=",".join(ESCENARIOS),
                          help="which runs to make, of " + ", ".join(ESCENARIOS))
    opciones.add_argument("--solo", choices=("velmor", "suelo"),
                          help="measure only one of the two (no ratios)")
    opciones.add_argument("--wayland", action="store_true",
                          help="a headless weston for the display instead of Xvfb")
    opciones.add_argument("-v", "--detalle", action="store_true", help="print every run")
    args = opciones.parse_args()
    for ruta in (args.velmor, args.suelo):
        if not os.access(ruta, os.X_OK):
            opciones.error(f"no es un ejecutable: {ruta}")
    escenarios = args.escenarios.split(",")
    if args.wayland and "reducido" in escenarios:
        escenarios.remove("reducido")
    if not set(escenarios) <= set(ESCENARIOS):
        opciones.error(f"escenarios: {args.escenarios}")
    entornos = {"velmor": dict(v.split("=", 1) for v in args.entorno_velmor), "suelo": {}}

    if args.wayland:
        os.environ["VELMOR_E2E_PANTALLA"] = "wayland"
    velmor_e2e.entrar()

    programas = {"velmor": os.path.abspath(args.velmor), "suelo": os.path.abspath(args.suelo)}
    resultados = {nombre: [] for nombre in programas}
    for vuelta in range(args.veces):
        orden = ["velmor", "suelo"] if vuelta % 2 == 0 else ["suelo", "velmor"]
        for nombre in orden:
            if args.solo and nombre != args.solo:
                continue
            r = medir_una_vez(programas[nombre], nombre, vuelta, entornos[nombre], escenarios)
            resultados[nombre].append(r)
            if args.detalle:
                print(f"{vuelta:2d} {nombre:6s} " + "  ".join(
                    f"{clave} {r[clave]['cpu']:.1f}% (ui {r[clave]['ui']:.0f} web "
                    f"{r[clave]['web']:.0f} X {r[clave]['x']:.0f}) {r[clave]['despertares']:.0f}/s "
                    f"{r[clave]['fallos']:.0f} fallos/s"
                    for clave, _ in ESTADOS if clave in r), flush=True)

    if args.solo:
        return

    def valores(nombre, clave, dato):
        return [r[clave][dato] for r in resultados[nombre]]

    pantalla = "weston (pixman)" if args.wayland else "Xvfb"
    columna_x = "weston v/s" if args.wayland else "X v/s"
    print(f"\nCPU del árbol de procesos [% de un núcleo] y despertares por segundo, mediana "
          f"(mín–máx) de {args.veces} rondas alternadas, {pantalla} + llvmpipe:")
    print(f"{'estado':38s}{'velmor':>20s}{'suelo':>20s}{'razón':>7s}"
          f"{'desp. velmor':>14s}{'desp. suelo':>13s}{columna_x:>12s}{'fallos/s v/s':>16s}")
    for clave, titulo in ESTADOS:
        if clave not in resultados["velmor"][0]:
            continue
        celdas = []
        for nombre in ("velmor", "suelo"):
            cpu = valores(nombre, clave, "cpu")
            celdas.append(f"{statistics.median(cpu):7.1f} ({min(cpu):5.1f}–{max(cpu):5.1f})")
        v = statistics.median(valores("velmor", clave, "cpu"))
        s = statistics.median(valores("suelo", clave, "cpu"))
        razon = v / s if s else float("nan")
        dv = statistics.median(valores("velmor", clave, "despertares"))
        ds = statistics.median(valores("suelo", clave, "despertares"))
        xv = statistics.median(valores("velmor", clave, "x"))
        xs = statistics.median(valores("suelo", clave, "x"))
        fv = statistics.median(valores("velmor", clave, "fallos"))
        fs = statistics.median(valores("suelo", clave, "fallos"))
        print(f"{titulo:38s}{celdas[0]:>20s}{celdas[1]:>20s}{razon:7.2f}"
              f"{dv:14.0f}{ds:13.0f}{xv:6.1f}/{xs:<5.1f}{fv:9.0f}/{fs:<6.0f}")


if __name__ == "__main__":
    main()
