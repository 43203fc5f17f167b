#!/usr/bin/python3
"""Start-up time and memory of Velmor against the floor (velmor_suelo), under Xvfb.

    /usr/bin/python3 bench/arranque/medir.py --velmor build/programa/velmor \\
        --suelo build/bench/arranque/velmor_suelo --vigia build/bench/arranque/velmor_vigia \\
        [--veces 10]

(or `cmake --build <dir> --target medir_arranque` in a tree configured with VELMOR_BENCH=ON).
It runs inside the end-to-end namespace (tests/e2e/velmor_e2e), so https://velmor.app/ is the
local stand-in, and each run gets a fresh display, session bus, HOME and site data: every run
is a first start. The two programs alternate, and the order flips every round, so a drift of
the machine during the run weighs on both alike.

What is measured, the same way for both:

- Mapped: from just before exec to the MapNotify of the program's first top-level window, seen
  by a watcher (velmor_vigia) that listens on the display from before the exec.
- First frame, and first frame in the page's colours: the watcher reads the window back after
  every frame drawn into it (XDamage); a frame is in the page's colours when both bottom
  corners of the window show the page's background (--pagina for the launch page, --fondo for
  the floor's, the light ones: the display has no dark preference). Frames drawn in other
  colours before the page appears are counted ("flashes": a white window, for instance).
- First paint of the page: the first frame in the page's colours in which the page's content
  (its isotype and heading: a thousand pixels or more of the window's middle half that are not
  the background) stands drawn.
- Load: from just before exec to the arrival at the stand-in of the launch page's probe (an
  opaque fetch of https://velmor.app/, Accept */*). The launch page sends it from its inline
  script when the parser reaches the end of the document; the floor's page (suelo.html) has the
  same script at the same place. Neither program is changed or instrumented: the marker is
  seen from outside, at the server, on the same clock as the exec. It comes slightly before
  WebKit's load-finished (the fonts and the load event may still be pending), equally for both.
- Application: from exec to the load event of the web application's page that both navigate
  to next (the page reports it to /informe). The stand-in holds its answer to the probe until
  the watcher has seen the launch page painted (at most 5 s): a page replaced before it ever
  painted would leave nothing to time, and holding it the same way for both keeps the figure
  comparable.
- RSS at the marker: VmRSS summed over the program's whole process tree (the UI process, the
  web and network processes, their bwrap wrappers and proxies), read from /proc inside the
  server's handler for the probe, before it answers: the tree as it stands at load time.
- Peak RSS: the largest such sum seen by a sampler every 50 ms from exec until `--calma`
  seconds after the application's page has loaded.
- Application painted, over a slow link: from exec to the first frame in which the web
  application's page (the stand-in's, in a colour of its own) stands drawn, seen by the same
  watcher. Here velmor runs against the bare view loading https://velmor.app/ directly, with
  no launch page before it (velmor_suelo given the address: "directa"), and the stand-in
  holds nothing back. For each round trip of `--ida-y-vuelta` (0 and 200 ms by default) the
  stand-in listens behind a delaying proxy on the loopback (retardador.py: half the round trip
  each way, one more for each new connection's handshake; TLS 1.3, HTTP/1.1). Also printed:
  the time from the stand-in's answer to the probe to the arrival of the navigation to the
  application, which includes one round trip; the rest is the program's own. The goal: velmor
  no later than the bare view plus one round trip, the probe's.

RSS counts shared pages (libraries, the GPU stack) once per process, as `ps` does; the
per-process split is printed too. PSS, read at the same moment, shares every page out among
the processes that map it, so the tree's sum counts each page once. Absolute figures drift between machines and runs; the ratio
to the floor measured in the same run is the figure to quote.
"""

import argparse
import os
import re
import statistics
import sys
import threading
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "..", "tests", "e2e"))

import velmor_e2e  # noqa: E402
from velmor_e2e import Respuesta  # noqa: E402
from velmor_e2e.servidor import Servidor  # noqa: E402

from retardador import Retardador  # noqa: E402

# The stand-in web application: a page of its own colour with a large heading, so that the
# watcher can tell the moment it stands painted in the window.
FONDO_DE_LA_APLICACION = "2F6B4F"
PAGINA_DE_LA_APLICACION = (
    "<!doctype html><html lang=es><head><meta charset=utf-8><title>Velmor web</title><style>"
    f"html{{background:#{FONDO_DE_LA_APLICACION};color:#fff}}"
    "h1{font:700 64px sans-serif;margin:0;padding-top:40vh;text-align:center}</style>"
    + velmor_e2e.GUION_DE_INFORME +
    "</head><body><h1>Aplicación de prueba</h1><script>"
    "addEventListener('load',()=>informar({cargada:location.href}))</script></body></html>")

# Behind the slow link the stand-in listens here, and the delaying proxy takes its place on
# 443, where the hosts file sends every test host.
PUERTO_DETRAS_DEL_ENLACE = 4443

CLASES = ("ui", "web", "red", "otros")


def clase_de(pid, raiz):
    if pid == raiz:
        return "ui"
    try:
        with open(f"/proc/{pid}/comm") as f:
            nombre = f.read().strip()
    except OSError:
        return None
    if nombre.startswith("WebKitWebProces"):
        return "web"
    if nombre.startswith("WebKitNetworkP"):
        return "red"
    return "otros"


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for linea in f:
                if linea.startswith("VmRSS:"):
                    return int(linea.split()[1])
    except OSError:
        pass
    return 0  # gone, or a kernel-side process without memory of its own


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for linea in f:
                if linea.startswith("Pss:"):
                    return int(linea.split()[1])
    except OSError:
        pass
    return 0


def rss_del_arbol(proceso, con_pss=False):
    """VmRSS in KiB of every process in the program's tree, summed by class (and the PSS
    total, when asked: reading it walks every mapping, so the sampler does without)."""
    suma = dict.fromkeys(CLASES, 0)
    pss = 0
    for pid in proceso.descendientes():
        clase = clase_de(pid, proceso.pid)
        if clase is not None:
            suma[clase] += rss_kib(pid)
            if con_pss:
                pss += pss_kib(pid)
    suma["total"] = sum(suma[c] for c in CLASES)
    if con_pss:
        suma["pss"] = pss
    return suma


def fondo_de(nombre):
    """The light background of the page each program shows, read from the page."""
    if nombre == "velmor":
        pagina, propiedad = os.path.join(AQUI, "..", "..", "pagina", "index.html"), "--pagina"
    else:
        pagina, propiedad = os.path.join(AQUI, "suelo.html"), "--fondo"
    with open(pagina) as f:
        return re.search(propiedad + r":\s*#([0-9A-Fa-f]{6})", f.read()).group(1).upper()


def leer_vigia(vigia, inicio):
    """Times from exec of what the watcher saw: mapped, first frame, first frame in the page's
    colours, first paint of the page, and the frames in other colours before it."""
    r = {"mapa": None, "marco": None, "en_colores": None, "pintura": None, "destellos": 0}
    for linea in vigia.salida().splitlines():
        partes = linea.split()
        if partes[:1] == ["mapa"]:
            r["mapa"] = float(partes[1]) - inicio
        elif partes[:1] == ["marco"]:
            t, de_fondo, contenido = float(partes[1]) - inicio, partes[2] == "1", int(partes[3])
            if r["marco"] is None:
                r["marco"] = t
            if de_fondo and r["en_colores"] is None:
                r["en_colores"] = t
            if not de_fondo and r["pintura"] is None:
                r["destellos"] += 1
            if de_fondo and contenido >= 1000 and r["pintura"] is None:
                r["pintura"] = t
    return r


class Muestreo(threading.Thread):
    def __init__(self, proceso, intervalo=0.05):
        super().__init__(daemon=True)
        self.proceso, self.intervalo = proceso, intervalo
        self.pico = None
        self.parar = threading.Event()

    def run(self):
        while not self.parar.is_set():
            muestra = rss_del_arbol(self.proceso)
            if self.pico is None or muestra["total"] > self.pico["total"]:
                self.pico = muestra
            self.parar.wait(self.intervalo)


def medir_una_vez(programa, nombre, vuelta, calma, vigia_binario):
    with velmor_e2e.Escenario(f"arranque-{nombre}-{vuelta}") as e:
        en_la_marca = {}
        proceso = None

        pintada = threading.Event()

        def responder(peticion):
            if not peticion.es_navegacion and "rss" not in en_la_marca:
                en_la_marca["rss"] = rss_del_arbol(proceso, con_pss=True)
                pintada.wait(5)
            return Respuesta(200, PAGINA_DE_LA_APLICACION.encode())

        def vigilar():
            limite = time.monotonic() + 90
            while time.monotonic() < limite and proceso is not None and \
                    leer_vigia(vigia, proceso.inicio)["pintura"] is None:
                time.sleep(0.02)
            pintada.set()

        e.servidor.ruta("/", manejador=responder)
        vigia = e.arrancar([vigia_binario, fondo_de(nombre)], nombre=f"vigia-{nombre}")
        vigia.esperar_linea("^listo$", tiempo=30)
        proceso = e.arrancar([programa], nombre=nombre)
        threading.Thread(target=vigilar, daemon=True).start()
        muestreo = Muestreo(proceso)
        muestreo.start()
        try:
            sonda = e.servidor.esperar_peticion(ruta="/", predicado=lambda p: not p.es_navegacion,
                                                tiempo=90)
            e.servidor.esperar_peticion(ruta="/", predicado=lambda p: p.es_navegacion,
                                        tiempo=90)
            e.servidor.esperar_informe(lambda d: "cargada" in d, tiempo=90)
            cargada = [i for i in e.servidor.informes() if "cargada" in i.datos][0]
            time.sleep(calma)
        except velmor_e2e.TiempoAgotado as error:
            raise SystemExit(f"{nombre}: {error}\n--- stderr:\n{proceso.errores()[-4000:]}")
        finally:
            muestreo.parar.set()
            muestreo.join()
        if not proceso.vivo():
            raise SystemExit(f"{nombre} terminó antes de tiempo ({proceso.estado})")
        visto = leer_vigia(vigia, proceso.inicio)
        if visto["mapa"] is None or visto["pintura"] is None:
            raise SystemExit(f"{nombre}: el vigía no vio la ventana pintada:\n{vigia.salida()}")
        return {**visto, "carga": sonda.tiempo - proceso.inicio,
                "aplicacion": cargada.tiempo - proceso.inicio,
                "rss_marca": en_la_marca["rss"], "rss_pico": muestreo.pico}


def medir_la_aplicacion_una_vez(programa, nombre, vuelta, vigia_binario, ida_y_vuelta):
    """exec → the web application painted, over a link of `ida_y_vuelta` seconds (0: the
    loopback as it is). `programa` is the whole command: the program, or the bare view with
    the application's address. Nothing is held here: each program reaches the application
    as fast as it can."""
    directa = nombre == "directa"
    with velmor_e2e.Escenario(f"enlace-{nombre}-{ida_y_vuelta * 1000:.0f}-{vuelta}",
                              servidor=None if ida_y_vuelta else "arrancado") as e:
        retardador = None
        if ida_y_vuelta:
            e.servidor = Servidor(e.certificados, puerto=PUERTO_DETRAS_DEL_ENLACE)
            e.servidor.arrancar()
            retardador = Retardador(("127.0.0.1", 443), ("127.0.0.1", PUERTO_DETRAS_DEL_ENLACE),
                                    ida_y_vuelta)
            retardador.arrancar()
        try:
            respondida = {}

            def responder(peticion):
                if not peticion.es_navegacion and "sonda" not in respondida:
                    respondida["sonda"] = time.monotonic()
                return Respuesta(200, PAGINA_DE_LA_APLICACION.encode())

            e.servidor.ruta("/", manejador=responder)
            colores = [FONDO_DE_LA_APLICACION] if directa else [fondo_de("velmor"),
                                                                 FONDO_DE_LA_APLICACION]
            vigia = e.arrancar([vigia_binario, *colores], nombre=f"vigia-{nombre}")
            vigia.esperar_linea("^listo$", tiempo=30)
            proceso = e.arrancar(programa, nombre=nombre)
            try:
                vigia.esperar_salida(tiempo=90)
                navegacion = e.servidor.esperar_peticion(
                    ruta="/", predicado=lambda p: p.es_navegacion, tiempo=30)
            except velmor_e2e.TiempoAgotado as error:
                raise SystemExit(f"{nombre}: {error}\n--- vigía:\n{vigia.salida()[-2000:]}"
                                 f"\n--- stderr:\n{proceso.errores()[-4000:]}")
        finally:
            if retardador is not None:
                retardador.parar()
        pintada = None
        for linea in vigia.salida().splitlines():
            partes = linea.split()
            if directa and partes[:1] == ["marco"] and partes[2] == "1" and \
                    int(partes[3]) >= 1000:
                pintada = float(partes[1])
            elif not directa and partes[:1] == ["final"] and int(partes[2]) >= 1000:
                pintada = float(partes[1])
        if pintada is None:
            raise SystemExit(f"{nombre}: el vigía no vio la aplicación pintada:\n"
                             f"{vigia.salida()[-2000:]}")
        r = {"pintada": pintada - proceso.inicio,
             "navegacion": navegacion.tiempo - proceso.inicio}
        if "sonda" in respondida:
            r["hueco"] = navegacion.tiempo - respondida["sonda"]
        return r


def mediana(valores):
    return statistics.median(valores)


def mib(kib):
    return kib / 1024.0


def main():
    opciones = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    opciones.add_argument("--velmor", required=True, help="the program's binary")
    opciones.add_argument("--suelo", required=True, help="the floor's binary (velmor_suelo)")
    opciones.add_argument("--vigia", required=True,
                          help="the window watcher's binary (velmor_vigia)")
    opciones.add_argument("--veces", type=int, default=10, help="runs of each (default 10)")
    opciones.add_argument("--calentar", type=int, default=1,
                          help="rounds run first and not counted (default 1)")
    opciones.add_argument("--calma", type=float, default=2.0,
                          help="seconds of peak sampling after the application loads")
    opciones.add_argument("--ida-y-vuelta", default="0,200",
                          help="round trips of the slow link in ms, comma-separated, for the "
                               "time to the application painted (default 0,200; empty: none)")
    opciones.add_argument("--sin-arranque", action="store_true",
                          help="leave out the comparison with the floor (only the slow link)")
    opciones.add_argument("-v", "--detalle", action="store_true", help="print every run")
    args = opciones.parse_args()
    idas_y_vueltas = [float(ms) / 1000 for ms in args.ida_y_vuelta.split(",") if ms.strip()]
    for ruta in (args.velmor, args.suelo, args.vigia):
        if not os.access(ruta, os.X_OK):
            opciones.error(f"no es un ejecutable: {ruta}")

    velmor_e2e.entrar()

    programas = {"velmor": os.path.abspath(args.velmor), "suelo": os.path.abspath(args.suelo)}
    enlace = medir_el_enlace(args, programas, idas_y_vueltas)
    if args.sin_arranque:
        return
    resultados = {nombre: [] for nombre in programas}
    for vuelta in range(args.calentar + args.veces):
        orden = ["velmor", "suelo"] if vuelta % 2 == 0 else ["suelo", "velmor"]
        for nombre in orden:
            r = medir_una_vez(programas[nombre], nombre, vuelta, args.calma,
                              os.path.abspath(args.vigia))
            contada = vuelta >= args.calentar
            if contada:
                resultados[nombre].append(r)
            if args.detalle:
                print(f"{'' if contada else '(calentar) '}{vuelta:2d} {nombre:6s} "
                      f"mapa {r['mapa']:.3f} s  en colores {r['en_colores'] or float('nan'):.3f} s  "
                      f"pintura {r['pintura']:.3f} s  destellos {r['destellos']}  "
                      f"carga {r['carga']:.3f} s  aplicación {r['aplicacion']:.3f} s  "
                      f"RSS marca {mib(r['rss_marca']['total']):.0f} MiB  "
                      f"pico {mib(r['rss_pico']['total']):.0f} MiB", flush=True)

    def resumen(nombre):
        rs = resultados[nombre]
        en_colores = [r["en_colores"] for r in rs if r["en_colores"] is not None]
        fila = {"mapa": mediana([r["mapa"] for r in rs]),
                "marco": mediana([r["marco"] for r in rs]),
                "en_colores": mediana(en_colores) if en_colores else float("nan"),
                "pintura": mediana([r["pintura"] for r in rs]),
                "destellos": mediana([r["destellos"] for r in rs]),
                "pss": mib(mediana([r["rss_marca"]["pss"] for r in rs])),
                "carga": mediana([r["carga"] for r in rs]),
                "aplicacion": mediana([r["aplicacion"] for r in rs]),
                "marca": mib(mediana([r["rss_marca"]["total"] for r in rs])),
                "pico": mib(mediana([r["rss_pico"]["total"] for r in rs]))}
        for clase in CLASES:
            fila[clase] = mib(mediana([r["rss_marca"][clase] for r in rs]))
        return fila

    v, s = resumen("velmor"), resumen("suelo")
    print(f"\nMedianas de {args.veces} arranques de cada uno, alternados "
          f"(+{args.calentar} ronda(s) sin contar), Xvfb 1600x1000:")
    print(f"{'':40s}{'velmor':>10s}{'suelo':>10s}{'razón':>8s}")
    filas = [("exec → ventana mapeada [s]", "mapa", "{:10.3f}"),
             ("exec → primer marco [s]", "marco", "{:10.3f}"),
             ("exec → primer marco en sus colores [s]", "en_colores", "{:10.3f}"),
             ("exec → página pintada [s]", "pintura", "{:10.3f}"),
             ("marcos en otros colores antes", "destellos", "{:10.0f}"),
             ("exec → sonda de la página [s]", "carga", "{:10.3f}"),
             ("exec → carga de la aplicación [s]", "aplicacion", "{:10.3f}"),
             ("RSS total en la marca [MiB]", "marca", "{:10.0f}"),
             ("  de ello proceso de interfaz", "ui", "{:10.0f}"),
             ("  de ello proceso web", "web", "{:10.0f}"),
             ("  de ello proceso de red", "red", "{:10.0f}"),
             ("  de ello otros (bwrap, proxys)", "otros", "{:10.0f}"),
             ("RSS total, pico [MiB]", "pico", "{:10.0f}"),
             ("PSS total en la marca [MiB]", "pss", "{:10.0f}")]
    for titulo, clave, formato in filas:
        razon = v[clave] / s[clave] if s[clave] else float("nan")
        print(f"{titulo:40s}{formato.format(v[clave])}{formato.format(s[clave])}{razon:8.2f}")
    print(f"\nprimer marco en los colores de la página de velmor / página pintada del suelo: "
          f"{v['en_colores'] / s['pintura']:.2f} (objetivo ≤ 0.5)")
    if enlace:
        print(enlace)


def medir_el_enlace(args, programas, idas_y_vueltas):
    """exec → the application painted, velmor against the bare view that loads the
    application's address directly, at each round trip; returns the table as text."""
    if not idas_y_vueltas:
        return ""
    ordenes = {"velmor": [programas["velmor"]],
               "directa": [programas["suelo"], velmor_e2e.DIRECCION_DE_LA_APLICACION]}
    lineas = [f"\nexec → aplicación pintada, medianas de {args.veces} arranques de cada uno, "
              f"alternados (+{args.calentar} ronda(s) sin contar); directa: la vista sola "
              "cargando la dirección de la aplicación:",
              f"{'ida y vuelta':>14s}{'velmor':>10s}{'directa':>10s}{'diferencia':>12s}"
              f"{'directa+1':>11s}{'sonda→navegación':>18s}"]
    for ida_y_vuelta in idas_y_vueltas:
        resultados = {nombre: [] for nombre in ordenes}
        for vuelta in range(args.calentar + args.veces):
            orden = ["velmor", "directa"] if vuelta % 2 == 0 else ["directa", "velmor"]
            for nombre in orden:
                r = medir_la_aplicacion_una_vez(ordenes[nombre], nombre, vuelta,
                                                os.path.abspath(args.vigia), ida_y_vuelta)
                contada = vuelta >= args.calentar
                if contada:
                    resultados[nombre].append(r)
                if args.detalle:
                    hueco = f"  sonda→navegación {r['hueco']:.3f} s" if "hueco" in r else ""
                    print(f"{'' if contada else '(calentar) '}{ida_y_vuelta * 1000:4.0f} ms "
                          f"{vuelta:2d} {nombre:7s} aplicación pintada {r['pintada']:.3f} s  "
                          f"navegación {r['navegacion']:.3f} s{hueco}", flush=True)
        v = mediana([r["pintada"] for r in resultados["velmor"]])
        d = mediana([r["pintada"] for r in resultados["directa"]])
        hueco = mediana([r["hueco"] for r in resultados["velmor"]])
        lineas.append(f"{ida_y_vuelta * 1000:11.0f} ms{v:10.3f}{d:10.3f}{v - d:+12.3f}"
                      f"{d + ida_y_vuelta:11.3f}{hueco:18.3f}")
    lineas.append("(objetivo: velmor ≤ directa+1, la vista sola más una ida y vuelta; "
                  "sonda→navegación: de la respuesta a la sonda a la llegada de la navegación "
                  "al servidor, que incluye una ida y vuelta)")
    texto = "\n".join(lineas)
    print(texto, flush=True)
    return texto


if __name__ == "__main__":
    main()
