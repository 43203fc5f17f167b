#!/usr/bin/python3
"""A web process killed while it is being started again, many times over, quiet or under load.

    /usr/bin/python3 bench/caidas/matar_al_relanzar.py --velmor build/programa/velmor \\
        [--veces 50] [--carga] [--hasta 0.5]

Each trial is a fresh start inside the end-to-end namespace (tests/e2e/velmor_e2e): the
application's page loads, every web process is killed, the program starts a new one to reload
the page, and that one is killed again at a random moment between 0 and --hasta seconds after
it shows in /proc. A trial counts as survived when the program is still running afterwards and
the application's page reports itself loaded again. With --carga, as many busy loops as the
machine has processors run beside it for the whole measurement (at the lowest priority, so the
program still gets its share, as it would beside a long build).

It prints one line per trial (the delay, what happened, the exit status when the program died;
"empezó de nuevo" when the page came back through the launch page, that is when the program
started again in its place) and a summary by delay band.
"""

import argparse
import multiprocessing
import os
import random
import signal
import sys
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "..", "tests", "e2e"))

import velmor_e2e  # noqa: E402

PAGINA = ("<!doctype html><html><head><meta charset=utf-8><title>aplicación</title>" +
          velmor_e2e.GUION_DE_INFORME +
          "</head><body><script>informar({viva: performance.timeOrigin})</script></body></html>")


def procesos_web(velmor):
    pids = []
    for pid in velmor.descendientes():
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                orden = f.read().split(b"\0")[0]
        except OSError:
            continue
        if os.path.basename(orden) == b"WebKitWebProcess":
            pids.append(pid)
    return pids


def asentados(velmor, calma=1.0, tiempo=20):
    limite = time.monotonic() + tiempo
    anteriores = procesos_web(velmor)
    while time.monotonic() < limite:
        time.sleep(calma)
        actuales = procesos_web(velmor)
        if actuales and sorted(actuales) == sorted(anteriores):
            return actuales
        anteriores = actuales
    return anteriores


def un_intento(numero, retraso):
    with velmor_e2e.Escenario(f"relanzar-{numero}") as e:
        e.servidor.ruta("/", cuerpo=PAGINA)
        velmor = e.arrancar_velmor()
        e.servidor.esperar_informe(lambda d: "viva" in d, tiempo=60)
        viejos = asentados(velmor)
        for pid in viejos:
            os.kill(pid, signal.SIGKILL)
        marca = len(e.servidor.informes())
        desde_peticiones = e.servidor.marca()
        limite = time.monotonic() + 20
        nuevo = None
        while nuevo is None and time.monotonic() < limite and velmor.vivo():
            nuevo = next((p for p in procesos_web(velmor) if p not in viejos), None)
            if nuevo is None:
                time.sleep(0.002)
        if nuevo is None:
            return "sin-relanzar", velmor.estado
        time.sleep(retraso)
        try:
            os.kill(nuevo, signal.SIGKILL)
        except ProcessLookupError:
            pass
        # Until the page is back or the program is gone.
        try:
            velmor_e2e.esperar_hasta(
                lambda: not velmor.vivo() or any("viva" in i.datos
                                                 for i in e.servidor.informes()[marca:]),
                40, intervalo=0.1, que="la página de nuevo, o el final del programa")
        except AssertionError:
            pass
        if not velmor.vivo():
            return "murio", velmor.estado
        informes = [i for i in e.servidor.informes()[marca:] if "viva" in i.datos]
        if not informes:
            return "vive-sin-pagina", None
        # A probe after the kill: the launch page again, so the program started anew.
        sondas = [p for p in e.servidor.peticiones(ruta="/", desde=desde_peticiones)
                  if not p.es_navegacion]
        return ("vive, empezó de nuevo" if sondas else "vive"), None


def ocupar():
    os.nice(19)
    while True:
        pass


def main():
    argumentos = argparse.ArgumentParser()
    argumentos.add_argument("--velmor", required=True)
    argumentos.add_argument("--veces", type=int, default=50)
    argumentos.add_argument("--hasta", type=float, default=0.5)
    argumentos.add_argument("--carga", action="store_true")
    argumentos.add_argument("--semilla", type=int, default=None)
    opciones = argumentos.parse_args()
    os.environ["VELMOR_BINARIO"] = os.path.abspath(opciones.velmor)
    velmor_e2e.entrar()
    azar = random.Random(opciones.semilla)
    carga = []
    if opciones.carga:
        carga = [multiprocessing.Process(target=ocupar, daemon=True)
                 for _ in range(os.cpu_count() or 2)]
        for p in carga:
            p.start()
    resultados = []
    try:
        for numero in range(opciones.veces):
            retraso = azar.uniform(0, opciones.hasta)
            que, estado = un_intento(numero, retraso)
            resultados.append((retraso, que, estado))
            print(f"{numero:3d} {retraso:.3f} s  {que}" + (f"  estado {estado}" if estado else ""),
                  flush=True)
    finally:
        for p in carga:
            p.kill()
    print()
    bandas = [(0.0, 0.1), (0.1, 0.2), (0.2, 0.3), (0.3, 0.4), (0.4, opciones.hasta + 1)]
    for desde, hasta in bandas:
        en_banda = [r for r in resultados if desde <= r[0] < hasta]
        muertos = sum(1 for r in en_banda if r[1] == "murio")
        print(f"{desde:.1f}-{min(hasta, opciones.hasta):.1f} s: {muertos} de {len(en_banda)} murieron")
    muertos = sum(1 for r in resultados if r[1] == "murio")
    print(f"en total: {muertos} de {len(resultados)} murieron"
          f"{' (bajo carga)' if opciones.carga else ''}")


if __name__ == "__main__":
    main()
