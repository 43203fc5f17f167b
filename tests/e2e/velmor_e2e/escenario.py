"""One end-to-end scenario: everything a run of the program needs, made fresh and torn down.

    with Escenario(self.id()) as e:
        e.servidor.ruta("/", cuerpo=PAGINA)
        velmor = e.arrancar_velmor()
        e.esperar_peticion(ruta="/", predicado=lambda p: p.es_navegacion)
        ventana = e.ventana("Velmor")
        ...
        self.assertEqual(e.grabador.urls_en_calma(), ["https://other.example/"])

On entry: a test authority and a certificate for every test host; a hosts file mapping them
all to 127.0.0.1 and the authority bind-mounted over the system's trust store (inside the
test namespace only); the HTTPS stand-in on 127.0.0.1:443; the recorder with its own HOME
and XDG folders; an Xvfb display; a session bus of its own, so that no two scenarios ever
share one (two launches inside one scenario do share it, which is what a second-instance
test needs).

On exit, whatever happened: the programs' process groups are ended, then the display, the
bus and the server, then any process still alive in the namespace (named in `sobrantes`), and
the mounts are undone. When the block fails, a screenshot, the programs' output and the
server's request log are kept in the artefacts folder.
"""

import json
import os
import re
import select
import shutil
import subprocess
import tempfile
import time
import unittest

from . import certificados as certificados_
from . import comun, espacio, grabador, pantalla, proceso, servidor, ventana

HOST_DE_LA_APLICACION = "velmor.app"
DIRECCION_DE_LA_APLICACION = "https://velmor.app/"

# Every name the stand-in answers for. Besides the web application: an ordinary outside host,
# and one host under each entry of the window's allow-list, so tests can serve frames and
# redirects from inside and outside hosts alike.
HOSTS_DE_PRUEBA = (
    HOST_DE_LA_APLICACION, "www.velmor.app", "other.example", "www.other.example",
    "challenges.cloudflare.com", "proyecto.supabase.co", "appleid.apple.com",
    "accounts.google.com", "www.facebook.com", "www.instagram.com", "checkout.stripe.com",
    "billing.stripe.com",
)

def pantalla_wayland():
    return os.environ.get("VELMOR_E2E_PANTALLA") == "wayland"


solo_x11 = unittest.skipIf(pantalla_wayland(), "necesita X11 (ventanas, teclas o ratón de X)")

RUTA_DE_LAS_AUTORIDADES = "/etc/ssl/certs/ca-certificates.crt"  # what GnuTLS trusts
RUTA_DE_HOSTS = "/etc/hosts"


def solo_fugas_sin_modulo(informe):
    """True for an empty sanitizer report, or one whose every leak was allocated from code no
    longer mapped: a library unloaded before the leak check (Mesa's driver, which EGL unloads
    when GTK's GL context ends), since the program itself is never unloaded. Such leaks cannot
    be named in a suppressions file, which matches frames by module, function or file."""
    if not informe.strip():
        return True
    if "ERROR: LeakSanitizer" not in informe or informe.count("ERROR:") != 1:
        return False
    fugas = re.findall(r"^(?:Direct|Indirect) leak of .*\n((?:[ \t]+#.*\n?)+)", informe, re.M)
    return bool(fugas) and all(
        all("(<unknown module>)" in marco for marco in pila.strip().splitlines()[1:])
        for pila in fugas)


class Escenario:
    def __init__(self, nombre, servidor="arrancado", autoridad=True, hosts=(),
                 esquemas=grabador.ESQUEMAS_POR_DEFECTO, pantalla=True,
                 gestor_de_ventanas=False):
        """`servidor`: "arrancado" (listening from the start), "parado" (created, not
        listening: connections are refused until e.servidor.arrancar()), or None.
        `autoridad`: False leaves the system's trust store alone, so TLS to the stand-in
        fails. `hosts`: names added to HOSTS_DE_PRUEBA. `esquemas`: the schemes the recorder
        claims. `pantalla`: False for a scenario with no display. `gestor_de_ventanas`: run
        openbox on the display."""
        if servidor not in ("arrancado", "parado", None):
            raise ValueError(f"servidor: {servidor!r}")
        self.nombre = nombre
        self._modo_servidor = servidor
        self._con_autoridad = autoridad
        self.hosts = tuple(dict.fromkeys(HOSTS_DE_PRUEBA + tuple(hosts)))
        self._esquemas = esquemas
        self._con_pantalla = pantalla
        self._gestor = gestor_de_ventanas
        self.servidor = None
        self.grabador = None
        self.pantalla = None
        self.certificados = None
        self.procesos = []
        self.velmor = None
        self.sobrantes = []
        self.informes_de_sanitizadores = {}
        self._montajes = []
        self._bus = None
        self._ruta_puesta = False
        self.carpeta = None

    # --- the display ---------------------------------------------------------------------

    @property
    def wayland(self):
        """True when the scenario's display is a headless weston (VELMOR_E2E_PANTALLA=wayland,
        which CTest sets for a module's Wayland run) rather than Xvfb."""
        return pantalla_wayland()

    @property
    def x11(self):
        return not self.wayland

    # --- entering and leaving --------------------------------------------------------------

    def __enter__(self):
        if self.wayland and self._gestor:
            raise unittest.SkipTest("un gestor de ventanas de X11: esta prueba es solo para X11")
        if not espacio.dentro():
            raise espacio.EspacioNoDisponible(
                "el escenario necesita el espacio de pruebas: llama a velmor_e2e.entrar() al "
                "principio del módulo")
        self.carpeta = tempfile.mkdtemp(prefix="velmor-e2e-")
        try:
            self._preparar()
        except BaseException:
            self._desmontar_todo()
            raise
        return self

    def _preparar(self):
        self.certificados = certificados_.crear(os.path.join(self.carpeta, "tls"), self.hosts)
        hosts = os.path.join(self.carpeta, "hosts")
        with open(hosts, "w") as f:
            f.write("127.0.0.1 localhost\n::1 localhost ip6-localhost\n")
            f.writelines(f"127.0.0.1 {h}\n" for h in self.hosts)
        self._montar(hosts, RUTA_DE_HOSTS)
        if self._con_autoridad:
            self._montar(self.certificados.autoridad, RUTA_DE_LAS_AUTORIDADES)
        if self._modo_servidor is not None:
            self.servidor = servidor.Servidor(self.certificados)
            if self._modo_servidor == "arrancado":
                self.servidor.arrancar()
        self.grabador = grabador.Grabador(os.path.join(self.carpeta, "grabador"),
                                          self._esquemas)
        self._tiempo_de_ejecucion = os.path.join(self.carpeta, "run")
        os.makedirs(self._tiempo_de_ejecucion, mode=0o700)
        if self._con_pantalla and self.wayland:
            self.pantalla = pantalla.PantallaWayland(self.carpeta, self._tiempo_de_ejecucion)
            self.pantalla.arrancar()
        elif self._con_pantalla:
            self.pantalla = pantalla.Pantalla(self.carpeta, gestor_de_ventanas=self._gestor)
            self.pantalla.arrancar()
        self._arrancar_bus()

    def _montar(self, fuente, destino):
        espacio.montar_encima(fuente, destino)
        self._montajes.append(destino)

    def _arrancar_bus(self):
        registro = open(os.path.join(self.carpeta, "dbus.log"), "wb")
        # The services the bus starts on demand inherit its environment: the accessibility
        # bus's launcher puts its socket under XDG_RUNTIME_DIR, and without one under the
        # passwd entry's ~/.cache, which every scenario on the machine would share (each new
        # launcher took the socket from the last, and readers met another scenario's bus).
        entorno = self._entorno_base()
        entorno.update(self.grabador.entorno())
        entorno["XDG_RUNTIME_DIR"] = self._tiempo_de_ejecucion
        if self.pantalla is not None:
            entorno.update(self.pantalla.entorno())
        self._bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=registro,
            env=entorno, start_new_session=True)
        registro.close()
        listos, _, _ = select.select([self._bus.stdout], [], [], comun.plazo(30))
        direccion = self._bus.stdout.readline().decode().strip() if listos else ""
        if not direccion:
            raise RuntimeError("dbus-daemon no dio su dirección")
        self.direccion_del_bus = direccion

    def __exit__(self, tipo, valor, traza):
        if tipo is not None and self.carpeta is not None:
            self._guardar_lo_ocurrido()
        self._desmontar_todo()
        if self.informes_de_sanitizadores and tipo is None:
            raise AssertionError("los sanitizadores informaron (ver " +
                                 os.path.join(self.artefactos(), "sanitizadores") + "):\n" +
                                 "\n".join(self.informes_de_sanitizadores.values())[-6000:])
        return False

    def _desmontar_todo(self):
        for p in self.procesos:
            p.terminar()
        if self._bus is not None:
            self._bus.terminate()
            try:
                self._bus.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._bus.kill()
            self._bus.stdout.close()
            self._bus = None
        if self.pantalla is not None:
            self.pantalla.parar()
        if self.servidor is not None:
            self.servidor.parar()
        self.sobrantes = espacio.barrer_procesos()
        if self.sobrantes:
            print(f"[velmor_e2e] procesos sobrantes de {self.nombre}: {self.sobrantes}",
                  flush=True)
        if self._ruta_puesta:
            espacio.poner_ruta_por_defecto(False)
            self._ruta_puesta = False
        for destino in reversed(self._montajes):
            espacio.desmontar(destino)
        self._montajes.clear()
        self.informes_de_sanitizadores = self._recoger_informes_de_sanitizadores()
        if self.carpeta and not os.environ.get("VELMOR_E2E_CONSERVAR"):
            shutil.rmtree(self.carpeta, ignore_errors=True)

    def _recoger_informes_de_sanitizadores(self):
        """The reports the sanitizers of a sanitized build wrote (one file per process), kept
        in the artefacts folder too; an empty dict for an ordinary build."""
        carpeta = self.carpeta and os.path.join(self.carpeta, "sanitizadores")
        if not carpeta or not os.path.isdir(carpeta):
            return {}
        informes = {}
        for nombre in sorted(os.listdir(carpeta)):
            with open(os.path.join(carpeta, nombre), errors="replace") as f:
                texto = f.read()
            if not solo_fugas_sin_modulo(texto):
                informes[nombre] = texto
        # UBSan's runtime, beside ASan's, writes to stderr whatever log_path says.
        for p in self.procesos:
            errores = p.errores()
            if re.search(r"^\S+: runtime error: |ERROR: AddressSanitizer", errores, re.M):
                informes[p.nombre + ".stderr"] = errores
        if informes:
            destino = os.path.join(self.artefactos(), "sanitizadores")
            os.makedirs(destino, exist_ok=True)
            for nombre, texto in informes.items():
                with open(os.path.join(destino, nombre), "w") as f:
                    f.write(texto)
        return informes

    def _guardar_lo_ocurrido(self):
        destino = self.artefactos()
        try:
            if self.pantalla is not None and self.pantalla.numero is not None:
                self.pantalla.captura(os.path.join(destino, "al-fallar.png"))
        except Exception as error:  # a failed screenshot must not hide the real failure
            print(f"[velmor_e2e] sin captura: {error}", flush=True)
        for p in self.procesos:
            for sufijo, texto in ((".stdout", p.salida()), (".stderr", p.errores())):
                with open(os.path.join(destino, p.nombre + sufijo), "w") as f:
                    f.write(texto)
        if self.servidor is not None:
            with open(os.path.join(destino, "peticiones.txt"), "w") as f:
                f.write(self.servidor.resumen() + "\n")
                f.write(f"{len(self.servidor.conexiones())} conexiones aceptadas\n")
                f.writelines(f"TLS fallido: {t}\n" for t in self.servidor.fallos_tls())
        if self.grabador is not None:
            with open(os.path.join(destino, "urls-abiertas.txt"), "w") as f:
                f.write("\n".join(self.grabador.urls()) + "\n")

    # --- running programs ------------------------------------------------------------------

    def _entorno_base(self):
        return {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                "LANG": "C.UTF-8"}

    def _entorno_de_sanitizadores(self):
        """For a sanitized build (CTest passes the options on): the same options, with every
        report written to a file of the scenario's own instead of stderr, so that tests
        reading stderr exactly still can, and the scenario fails on any report at its end."""
        entorno = {}
        for variable in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if variable in os.environ:
                entorno[variable] = os.environ[variable]
        if entorno:
            carpeta = os.path.join(self.carpeta, "sanitizadores")
            os.makedirs(carpeta, exist_ok=True)
            registro = "log_path=" + os.path.join(carpeta, "informe")
            for variable in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
                entorno[variable] = ":".join(filter(None, (entorno.get(variable), registro)))
        return entorno

    def entorno(self):
        """The environment every program of the scenario gets: nothing is inherited from the
        test's own environment, so a developer's desktop session cannot leak in."""
        entorno = self._entorno_base()
        entorno.update(self._entorno_de_sanitizadores())
        entorno.update(self.grabador.entorno())
        entorno.update({"XDG_RUNTIME_DIR": self._tiempo_de_ejecucion,
                        "DBUS_SESSION_BUS_ADDRESS": self.direccion_del_bus,
                        "GDK_BACKEND": "wayland" if self.wayland else "x11"})
        if self.pantalla is not None:
            entorno.update(self.pantalla.entorno())
        return entorno

    def arrancar(self, orden, entorno_extra=None, nombre=None):
        """Starts any program in the scenario's environment and returns its Proceso."""
        entorno = self.entorno()
        entorno.update(entorno_extra or {})
        nombre = nombre or f"{len(self.procesos):02d}-{os.path.basename(orden[0])}"
        p = proceso.Proceso(orden, entorno, self.carpeta, nombre)
        self.procesos.append(p)
        return p

    def arrancar_velmor(self, args=(), entorno_extra=None):
        """Starts the program under test (VELMOR_BINARIO) and returns its Proceso."""
        binario = os.environ.get("VELMOR_BINARIO")
        if not binario:
            raise unittest.SkipTest("VELMOR_BINARIO no está definido (CTest lo define)")
        self.velmor = self.arrancar([binario, *args], entorno_extra,
                                    nombre=f"{len(self.procesos):02d}-velmor")
        return self.velmor

    def arrancar_de_prueba(self, pagina, entorno_extra=None):
        """Starts velmor_de_prueba (VELMOR_DE_PRUEBA: the program's start-up serving
        tests/e2e/paginas) and has the stand-in send its first page on to `pagina`, a file of
        that folder or an address; see tests/e2e/paginas/README.md."""
        binario = os.environ.get("VELMOR_DE_PRUEBA")
        if not binario:
            raise unittest.SkipTest("VELMOR_DE_PRUEBA no está definido (CTest lo define)")
        self.servidor.ruta("/escenario", cuerpo=json.dumps({"pagina": pagina}),
                           tipo="application/json",
                           cabeceras=[("Access-Control-Allow-Origin", "*"),
                                      ("Cache-Control", "no-store")])
        return self.arrancar([binario], entorno_extra, nombre="velmor_de_prueba")

    # --- looking -------------------------------------------------------------------------

    def ventana(self, titulo="Velmor", pid=None, tiempo=comun.ESPERA_NORMAL):
        """Waits for the viewable window titled `titulo` and returns it."""
        return ventana.buscar(self._pantalla(), titulo, pid=pid, tiempo=tiempo)

    def ventanas_visibles(self):
        return [ventana.Ventana(self._pantalla(), i) for i in self._pantalla().ventanas_visibles()]

    def esperar_peticion(self, **criterios):
        """Same as e.servidor.esperar_peticion."""
        return self.servidor.esperar_peticion(**criterios)

    def artefactos(self):
        carpeta = os.path.join(comun.carpeta_de_artefactos(), comun.nombre_de_fichero(self.nombre))
        os.makedirs(carpeta, exist_ok=True)
        return carpeta

    def captura(self, nombre):
        """Saves a screenshot of the whole display as <artefactos>/<nombre>.png."""
        return self._pantalla().captura(os.path.join(self.artefactos(), nombre + ".png"))

    def esperar_color(self, x, y, color, nombre, tiempo=comun.ESPERA_NORMAL):
        """Waits until the screen shows `color` ("RRGGBB") at (x, y); the last screenshot is
        kept as <artefactos>/<nombre>.png."""
        return self._pantalla().esperar_color(
            x, y, color, os.path.join(self.artefactos(), nombre + ".png"), tiempo)

    def _pantalla(self):
        if self.pantalla is None:
            raise RuntimeError("este escenario no tiene pantalla")
        if not self.pantalla.x11:
            # Windows, screenshots and pixels are read with X clients; under Wayland the test
            # has no such view of the screen.
            raise unittest.SkipTest("mira la pantalla con herramientas de X11: solo bajo X11")
        return self.pantalla

    # --- the network ---------------------------------------------------------------------

    def red_con_salida(self, puesta=True):
        """Adds (or removes) a default route through lo: the namespace then counts as online
        and WebKit fires a page's "online" event a few seconds later. Undone on exit."""
        espacio.poner_ruta_por_defecto(puesta)
        self._ruta_puesta = puesta

    def ahora(self):
        """The clock that request and report times use."""
        return time.monotonic()
