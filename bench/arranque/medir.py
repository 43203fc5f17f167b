#!/usr/bin/python3
"""Start-up time and memory of Velmor against the floor (velmor_suelo), under Xvfb.

    /usr/bin/python3 bench/arranque/medir.py --velmor build/src/velmor \\
        --suelo build/bench/arranque/velmor_suelo [--veces 10]

(or `cmake --build <dir> --target medir_arranque` in a tree configured with VELMOR_BENCH=ON).
It runs inside the end-to-end namespace (tests/e2e/velmor_e2e), so https://velmor.app/ is the
local stand-in, and each run gets a fresh display, session bus, HOME and site data: every run
is a first start. The two programs alternate, and the order flips every round, so a drift of
the machine during the run weighs on both alike.

What is measured, the same way for both:

- Load: from just before exec to the arrival at the stand-in of the launch page's probe (an
  opaque fetch of https://velmor.app/, Accept */*). The launch page sends it from its inline
  script when the parser reaches the end of the document; the floor's page (suelo.html) has the
  same script at the same place. Neither program is changed or instrumented: the marker is
  seen from outside, at the server, on the same clock as the exec. It comes slightly before
  WebKit's load-finished (the fonts and the load event may still be pending), equally for both.
- Application: from exec to the load event of the web application's page that both navigate
  to next (the page reports it to /informe).
- RSS at the marker: VmRSS summed over the program's whole process tree (the UI process, the
  web and network processes, their bwrap wrappers and proxies), read from /proc inside the
  server's handler for the probe, before it answers: the tree as it stands at load time.
- Peak RSS: the largest such sum seen by a sampler every 50 ms from exec until `--calma`
  seconds after the application's page has loaded.

RSS counts shared pages (libraries, the GPU stack) once per process, as `ps` does; the
per-process split is printed too. Absolute figures drift between machines and runs; the ratio
to the floor measured in the same run is the figure to quote.
"""

import argparse
import os
import statistics
import sys
import threading
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "..", "tests", "e2e"))

import velmor_e2e  # noqa: E402
from velmor_e2e import Respuesta  # noqa: E402

PAGINA_DE_LA_APLICACION = (
    "<!doctype html><html lang=es><head><meta charset=utf-8><title>Velmor web</title>"
    + velmor_e2e.GUION_DE_INFORME +
    "</head><body><h1>Aplicación de prueba</h1><script>"
    "addEventListener('load',()=>informar({cargada:location.href}))</script></body></html>")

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


def rss_del_arbol(proceso):
    """VmRSS in KiB of every process in the program's tree, summed by class."""
    suma = dict.fromkeys(CLASES, 0)
    for pid in proceso.descendientes():
        clase = clase_de(pid, proceso.pid)
        if clase is not None:
            suma[clase] += rss_kib(pid)
    suma["total"] = sum(suma[c] for c in CLASES)
    return suma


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


def medir_una_vez(programa, nombre, vuelta, calma):
    with velmor_e2e.Escenario(f"arranque-{nombre}-{vuelta}") as e:
        en_la_marca = {}
        proceso = None

        def responder(peticion):
            if not peticion.es_navegacion and "rss" not in en_la_marca:
                en_la_marca["rss"] = rss_del_arbol(proceso)
            return Respuesta(200, PAGINA_DE_LA_APLICACION.encode())

        e.servidor.ruta("/", manejador=responder)
        proceso = e.arrancar([programa], nombre=nombre)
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
        return {"carga": sonda.tiempo - proceso.inicio,
                "aplicacion": cargada.tiempo - proceso.inicio,
                "rss_marca": en_la_marca["rss"], "rss_pico": muestreo.pico}


def mediana(valores):
    return statistics.median(valores)


def mib(kib):
    return kib / 1024.0


def main():
    opciones = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    opciones.add_argument("--velmor", required=True, help="the program's binary")
    opciones.add_argument("--suelo", required=True, help="the floor's binary (velmor_suelo)")
    opciones.add_argument("--veces", type=int, default=10, help="runs of each (default 10)")
    opciones.add_argument("--calentar", type=int, default=1,
                          help="rounds run first and not counted (default 1)")
    opciones.add_argument("--calma", type=float, default=2.0,
                          help="seconds of peak sampling after the application loads")
    opciones.add_argument("-v", "--detalle", action="store_true", help="print every run")
    args = opciones.parse_args()
    for ruta in (args.velmor, args.suelo):
        if not os.access(ruta, os.X_OK):
            opciones.error(f"no es un ejecutable: {ruta}")

    velmor_e2e.entrar()

    programas = {"velmor": os.path.abspath(args.velmor), "suelo": os.path.abspath(args.suelo)}
    resultados = {nombre: [] for nombre in programas}
    for vuelta in range(args.calentar + args.veces):
        orden = ["velmor", "suelo"] if vuelta % 2 == 0 else ["suelo", "velmor"]
        for nombre in orden:
            r = medir_una_vez(programas[nombre], nombre, vuelta, args.calma)
            contada = vuelta >= args.calentar
            if contada:
                resultados[nombre].append(r)
            if args.detalle:
                print(f"{'' if contada else '(calentar) '}{vuelta:2d} {nombre:6s} "
                      f"carga {r['carga']:.3f} s  aplicación {r['aplicacion']:.3f} s  "
                      f"RSS marca {mib(r['rss_marca']['total']):.0f} MiB  "
                      f"pico {mib(r['rss_pico']['total']):.0f} MiB", flush=True)

    def resumen(nombre):
        rs = resultados[nombre]
        fila = {"carga": mediana([r["carga"] for r in rs]),
                "aplicacion": mediana([r["aplicacion"] for r in rs]),
                "marca": mib(mediana([r["rss_marca"]["total"] for r in rs])),
                "pico": mib(mediana([r["rss_pico"]["total"] for r in rs]))}
        for clase in CLASES:
            fila[clase] = mib(mediana([r["rss_marca"][clase] for r in rs]))
        return fila

    v, s = resumen("velmor"), resumen("suelo")
    print(f"\nMedianas de {args.veces} arranques de cada uno, alternados "
          f"(+{args.calentar} ronda(s) sin contar), Xvfb 1600x1000:")
    print(f"{'':34s}{'velmor':>10s}{'suelo':>10s}{'razón':>8s}")
    filas = [("exec → sonda de la página [s]", "carga", "{:10.3f}"),
             ("exec → carga de la aplicación [s]", "aplicacion", "{:10.3f}"),
             ("RSS total en la marca [MiB]", "marca", "{:10.0f}"),
             ("  de ello proceso de interfaz", "ui", "{:10.0f}"),
             ("  de ello proceso web", "web", "{:10.0f}"),
             ("  de ello proceso de red", "red", "{:10.0f}"),
             ("  de ello otros (bwrap, proxys)", "otros", "{:10.0f}"),
             ("RSS total, pico [MiB]", "pico", "{:10.0f}")]
    for titulo, clave, formato in filas:
        razon = v[clave] / s[clave] if s[clave] else float("nan")
        print(f"{titulo:34s}{formato.format(v[clave])}{formato.format(s[clave])}{razon:8.2f}")


if __name__ == "__main__":
    main()
