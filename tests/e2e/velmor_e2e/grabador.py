"""The recorder that stands in for the desktop's default handlers.

Each scenario gets its own HOME and XDG folders. In them a desktop entry whose Exec is the
recorder script claims every scheme the scenario lists, and a mimeapps.list makes it the
default for each, so GIO's g_app_info_launch_default_for_uri (and `gio open`) run the recorder
instead of a browser. The recorder appends one JSON line per launch to its log: the
arguments it got, when, and the start-up token the launcher gave it (DESKTOP_STARTUP_ID or
XDG_ACTIVATION_TOKEN). Then, like many a browser, it prints a line on standard output and
another on standard error: whoever launched it must not pass those on. Nothing else on the
machine is consulted; a scheme left out of
the list has no handler at all, and GIO then fails with "Operation not supported".
"""

import json
import os
import sys
import textwrap
import time

from . import comun

ESQUEMAS_POR_DEFECTO = ("https", "http", "mailto", "tel", "sms", "ftp", "file")
NOMBRE_DE_LA_ENTRADA = "velmor-e2e-grabador.desktop"


class Grabador:
    def __init__(self, carpeta, esquemas=ESQUEMAS_POR_DEFECTO):
        self.carpeta = carpeta
        self.casa = os.path.join(carpeta, "casa")
        self.datos = os.path.join(self.casa, ".local", "share")
        self.configuracion = os.path.join(self.casa, ".config")
        self.cache = os.path.join(self.casa, ".cache")
        self.estado = os.path.join(self.casa, ".local", "state")
        self.registro = os.path.join(carpeta, "urls-abiertas.jsonl")
        self.esquemas = tuple(esquemas)
        for d in (self.datos, self.configuracion, self.cache, self.estado):
            os.makedirs(d, exist_ok=True)
        self._escribir()

    def _escribir(self):
        guion = os.path.join(self.carpeta, "grabador")
        with open(guion, "w") as f:
            f.write(textwrap.dedent(f"""\
                #!{sys.executable}
                # Written by the end-to-end harness: records each launch instead of opening it.
                import fcntl, json, os, sys, time
                fichas = {{n: os.environ[n] for n in ("DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN")
                          if n in os.environ}}
                with open({self.registro!r}, "a") as f:
                    fcntl.flock(f, fcntl.LOCK_EX)
                    f.write(json.dumps({{"argv": sys.argv[1:], "tiempo": time.time(),
                                        "pid": os.getpid(), "fichas": fichas}}) + "\\n")
                print("grabador: abierto", *sys.argv[1:], flush=True)
                print("grabador: aviso en errores", file=sys.stderr, flush=True)
                """))
        os.chmod(guion, 0o755)
        aplicaciones = os.path.join(self.datos, "applications")
        os.makedirs(aplicaciones, exist_ok=True)
        tipos = "".join(f"x-scheme-handler/{e};" for e in self.esquemas)
        with open(os.path.join(aplicaciones, NOMBRE_DE_LA_ENTRADA), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Grabador de pruebas\n"
                    f"Exec={guion} %u\nMimeType={tipos}\nNoDisplay=true\n"
                    # As a browser's entry says: the launcher then hands it a start-up token.
                    "StartupNotify=true\n")
        with open(os.path.join(self.configuracion, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for e in self.esquemas:
                f.write(f"x-scheme-handler/{e}={NOMBRE_DE_LA_ENTRADA}\n")

    def entorno(self):
        # Every folder a program of the scenario may write to is the scenario's own, the cache
        # included: left unset, Mesa does not fall back to $HOME but to the passwd entry's home
        # (in the test namespace of a normal user, uid 0 and so /root, which it cannot create),
        # and says so on stderr; as root it would fill the real /root/.cache.
        return {"HOME": self.casa, "XDG_DATA_HOME": self.datos,
                "XDG_CONFIG_HOME": self.configuracion, "XDG_CACHE_HOME": self.cache,
                "XDG_STATE_HOME": self.estado}

    def lanzamientos(self):
        """Every launch so far: dicts with "argv", "tiempo" (epoch seconds), "pid" and "fichas"
        (the start-up token variables it was given)."""
        try:
            with open(self.registro) as f:
                return [json.loads(linea) for linea in f if linea.strip()]
        except FileNotFoundError:
            return []

    def urls(self):
        """The URLs handed out so far, in order, exactly as the recorder received them."""
        urls = []
        for lanzamiento in self.lanzamientos():
            urls.extend(lanzamiento["argv"])
        return urls

    def esperar_urls(self, cuantas=1, tiempo=comun.ESPERA_NORMAL):
        """Waits until at least `cuantas` URLs have been handed out; returns them all."""
        return comun.esperar_hasta(lambda: len(self.urls()) >= cuantas and self.urls(), tiempo,
                                   que=f"{cuantas} URL(s) en el grabador")

    def urls_en_calma(self, calma=2.0, tiempo=comun.ESPERA_NORMAL):
        """Returns the URLs once no new one has arrived for `calma` seconds: what to assert
        when a test must prove that something was handed out once and only once, or never."""
        ultima = (None, time.monotonic())

        def calmado():
            nonlocal ultima
            ahora = self.urls()
            if ahora != ultima[0]:
                ultima = (ahora, time.monotonic())
                return None
            return time.monotonic() - ultima[1] >= comun.plazo(calma) and (ahora,)

        return comun.esperar_hasta(calmado, tiempo + calma, que="calma en el grabador")[0]
