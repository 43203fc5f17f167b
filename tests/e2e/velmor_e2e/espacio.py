"""The private network, mount and process namespace every end-to-end run lives in.

A test module calls entrar() before anything else. Outside the namespace it re-executes the
very same command line under `unshare --net --mount --pid --fork --mount-proc` (with `-r` for
a normal user), so the whole module runs inside; inside, it brings the loopback interface up
with the second loopback address WebKit's address look-up needs, and returns.

Why the whole module and a process namespace:
- the stand-in server runs in the test's own process, so a test scripts it and reads what it
  recorded directly, with no remote-control protocol to keep in step;
- the namespace's first process is a small reaper (see _reaper); when the tests end, or when
  CTest kills the run on a time-out, the kernel ends every process left in the namespace:
  no Xvfb, web process or recorder can outlive the run;
- name resolution and the trusted authorities are changed by bind mounts that exist only in
  this mount namespace, and the network is this namespace's loopback alone, so parallel test
  processes never see each other's servers, ports or files.
"""

import os
import shutil
import signal
import subprocess
import sys
import time

_MARCA = "VELMOR_E2E_DENTRO"


class EspacioNoDisponible(RuntimeError):
    pass


def dentro():
    return os.environ.get(_MARCA) == "1"


def entrar():
    """Makes sure the calling process runs inside the test namespace (see the module text).

    Outside, this call does not return: the process is replaced. Inside, it returns once the
    loopback interface and the private X socket folder are ready."""
    if dentro():
        if os.getpid() == 1:
            _reaper()
        _preparar_el_espacio()
        return
    unshare = shutil.which("unshare")
    if unshare is None:
        raise EspacioNoDisponible("falta unshare (util-linux)")
    orden = [unshare]
    if os.geteuid() != 0:
        orden.append("-r")
    orden += ["--net", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc",
              sys.executable] + list(sys.orig_argv[1:])
    entorno = dict(os.environ)
    entorno[_MARCA] = "1"
    sys.stdout.flush()
    sys.stderr.flush()
    os.execve(unshare, orden, entorno)


def _reaper():
    """Process 1 of the namespace: forks the real run, reaps every orphan that is handed to it,
    passes termination signals on, and exits with the run's status. Its exit makes the kernel
    kill whatever is still alive in the namespace."""
    sys.stdout.flush()
    sys.stderr.flush()
    hijo = os.fork()
    if hijo == 0:
        return

    def reenviar(senal, _marco):
        try:
            os.kill(hijo, senal)
        except ProcessLookupError:
            pass

    for senal in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(senal, reenviar)
    while True:
        try:
            pid, estado = os.wait()
        except ChildProcessError:
            os._exit(1)
        except InterruptedError:
            continue
        if pid == hijo:
            os._exit(os.waitstatus_to_exitcode(estado) if os.WIFEXITED(estado) else 1)


_preparado = False
# Where Xvfb writes the keymaps it compiles (Debian's xserver-common, a dependency of xvfb).
_SALIDA_DE_XKB = "/var/lib/xkb"


def _preparar_el_espacio():
    global _preparado
    if _preparado:
        return
    _ip("link", "set", "lo", "up")
    # With 127.0.0.1 alone, glibc's address-configuration filter makes WebKit's per-family
    # look-up of a name mapped to 127.0.0.1 fail; a second loopback address avoids that.
    _ip("addr", "add", "127.0.0.2/8", "dev", "lo")
    # X displays of this namespace only. The web process's sandbox has no network namespace
    # of ours, so it reaches the display through the socket file, never the abstract socket;
    # with the host's /tmp/.X11-unix shared, an Xvfb in a parallel run (whose lock files name
    # pids this namespace cannot see, and so look stale) can take the same display number and
    # replace that file, and the web process then talks to the wrong server and dies.
    os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777,size=1m", "x11", "/tmp/.X11-unix"],
                   check=True)
    # The keymap Xvfb compiles at start goes to a file named after the display only,
    # server-<N>.xkm, in /var/lib/xkb (or in the shared /tmp when that folder is not writable,
    # as in a normal user's namespace), and Xvfb reads it back and deletes it. With the socket
    # folder private, the Xvfb of every namespace takes display :0, so parallel starts
    # overwrote and deleted each other's file and one of them died ("Failed to activate
    # virtual core keyboard"). A folder of this namespace's own, which its root may write to,
    # keeps each file to one server.
    if os.path.isdir(_SALIDA_DE_XKB):
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=755,size=4m", "xkb", _SALIDA_DE_XKB],
                       check=True)
    _preparado = True


def _ip(*argumentos):
    subprocess.run(["ip", *argumentos], check=True, stdout=subprocess.DEVNULL)


def poner_ruta_por_defecto(puesta):
    """With no default route the namespace counts as offline (pages see navigator.onLine
    false); adding one through lo makes WebKit report the network as back a few seconds
    later, while loopback stays the only place packets can go."""
    if puesta:
        subprocess.run(["ip", "route", "replace", "default", "dev", "lo"], check=True)
    else:
        subprocess.run(["ip", "route", "del", "default"], stderr=subprocess.DEVNULL)


def montar_encima(fuente, destino):
    """Bind-mounts fuente over destino, in this mount namespace only."""
    _exigir_dentro()
    subprocess.run(["mount", "--bind", fuente, destino], check=True)


def desmontar(destino):
    subprocess.run(["umount", destino], stderr=subprocess.DEVNULL)


def procesos_ajenos():
    """Pids in the namespace other than the reaper and this process: after a scenario has
    ended its own processes there should be none."""
    _exigir_dentro()
    propios = {1, os.getpid()}
    pids = []
    for entrada in os.listdir("/proc"):
        if entrada.isdigit() and int(entrada) not in propios:
            try:
                with open(f"/proc/{entrada}/stat") as f:
                    estado = f.read().rsplit(")", 1)[1].split()[0]
            except OSError:
                continue
            if estado != "Z":
                pids.append(int(entrada))
    return pids


def barrer_procesos(calma=3.0, gracia=3.0):
    """Ends every process left in the namespace (see procesos_ajenos). Processes get `calma`
    seconds to end by themselves first: WebKit's sandbox wrappers, for one, outlive the UI
    process by a fraction of a second. Those still there are sent SIGTERM, then SIGKILL after
    `gracia` seconds; their descriptions are returned."""
    limite = time.monotonic() + calma
    while procesos_ajenos() and time.monotonic() < limite:
        time.sleep(0.05)
    restantes = procesos_ajenos()
    descritos = [f"{pid} {_linea_de_orden(pid)}" for pid in restantes]
    for senal, espera in ((signal.SIGTERM, gracia), (signal.SIGKILL, 2.0)):
        for pid in restantes:
            try:
                os.kill(pid, senal)
            except ProcessLookupError:
                pass
        limite = time.monotonic() + espera
        while time.monotonic() < limite:
            restantes = procesos_ajenos()
            if not restantes:
                return descritos
            time.sleep(0.05)
    return descritos


def _linea_de_orden(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            nombre = f.read().strip()
        with open(f"/proc/{pid}/stat") as f:
            estado = f.read().rsplit(")", 1)[1].split()[:2]
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            orden = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        return f"{nombre} [{estado[0]}, padre {estado[1]}] {orden}"
    except OSError:
        return "?"


def _exigir_dentro():
    if not dentro():
        raise EspacioNoDisponible("esto solo se hace dentro del espacio de pruebas "
                                  "(llama antes a velmor_e2e.entrar())")
