"""The desktop session around the window: a session bus that will not let the program own its
name, GTK's inspector, and what the program and its helpers may print.

A sandbox that filters name ownership on the session bus must not keep the window from
opening: the program then runs as one lone instance. GTK's inspector, a second window over the
web view's internals, does not open from its keys (Ctrl+Shift+I, Ctrl+Shift+D; Debian's
GSettings default enables them).

The bus test runs under X11 and Wayland; the inspector's keys and the window list need X.
"""

import os
import select
import subprocess
import textwrap
import time
import unittest

import velmor_e2e
from velmor_e2e import comun

velmor_e2e.entrar()

PAGINA = ("<!doctype html><html><head><meta charset=utf-8><title>aplicación</title>" +
          velmor_e2e.GUION_DE_INFORME + "</head><body>"
          "<script>informar({cargada: location.href, ancho: innerWidth, alto: innerHeight})"
          "</script></body></html>")

# A session bus as a sandbox's filtering proxy leaves it: anything may be said, no name owned.
BUS_SIN_NOMBRES = textwrap.dedent("""\
    <!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
     "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
    <busconfig>
      <type>session</type>
      <listen>unix:dir={carpeta}</listen>
      <auth>EXTERNAL</auth>
      <policy context="default">
        <allow send_destination="*" eavesdrop="true"/>
        <allow eavesdrop="true"/>
        <deny own="*"/>
      </policy>
    </busconfig>
    """)


def bus_sin_nombres(e):
    """Starts a dbus-daemon that denies every name; returns (process, address)."""
    carpeta = os.path.join(e.carpeta, "bus-sin-nombres")
    os.makedirs(carpeta)
    configuracion = os.path.join(carpeta, "bus.conf")
    with open(configuracion, "w") as f:
        f.write(BUS_SIN_NOMBRES.format(carpeta=carpeta))
    bus = subprocess.Popen(["dbus-daemon", f"--config-file={configuracion}", "--nofork",
                            "--print-address=1"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           start_new_session=True)
    listos, _, _ = select.select([bus.stdout], [], [], comun.plazo(30))
    direccion = bus.stdout.readline().decode().strip() if listos else ""
    if not direccion:
        bus.kill()
        raise RuntimeError("dbus-daemon (sin nombres) no dio su dirección")
    return bus, direccion


def cargada(datos):
    return isinstance(datos, dict) and "cargada" in datos


class ElBus(unittest.TestCase):
    def test_un_bus_que_no_deja_tener_el_nombre_no_impide_la_ventana(self):
        with velmor_e2e.Escenario(self.id()) as e:
            bus, direccion = bus_sin_nombres(e)
            try:
                # The bus really refuses: owning the application's name fails there.
                dueno = subprocess.run(
                    ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                     "--object-path", "/org/freedesktop/DBus",
                     "--method", "org.freedesktop.DBus.RequestName", "app.velmor.escritorio",
                     "0"], env={**e.entorno(), "DBUS_SESSION_BUS_ADDRESS": direccion},
                    capture_output=True, text=True)
                self.assertIn("AccessDenied", dueno.stderr)

                e.servidor.ruta("/", cuerpo=PAGINA)
                velmor = e.arrancar_velmor(
                    entorno_extra={"DBUS_SESSION_BUS_ADDRESS": direccion})
                informe = e.servidor.esperar_informe(cargada, tiempo=60)
                self.assertEqual((informe["ancho"], informe["alto"]), (1280, 840))
                self.assertTrue(velmor.vivo())
                self.assertEqual((velmor.salida(), velmor.errores()), ("", ""))
                if e.x11:
                    self.assertEqual(e.ventana("Velmor").pid(), velmor.pid)
            finally:
                bus.terminate()
                bus.wait(timeout=10)
                bus.stdout.close()


# The page says when it has the keyboard and which keys reach it; reports travel as separate
# requests, so the page numbers its focus reports.
PAGINA_CON_TECLAS = (
    "<!doctype html><html><head><meta charset=utf-8><title>aplicación</title>" +
    velmor_e2e.GUION_DE_INFORME + "</head><body><script>"
    "let n = 0;"
    "addEventListener('focus', () => informar({foco: true, n: ++n}));"
    "addEventListener('blur', () => informar({foco: false, n: ++n}));"
    "addEventListener('keydown', (e) => informar({tecla: e.key}));"
    "informar({cargada: location.href, foco: document.hasFocus(), n: ++n});"
    "</script></body></html>")


def con_el_foco(servidor):
    ultimo = max((i.datos for i in servidor.informes() if "foco" in i.datos),
                 key=lambda d: d["n"], default=None)
    return ultimo is not None and ultimo["foco"]


@velmor_e2e.solo_x11
class ElInspector(unittest.TestCase):
    def ventanas(self, e):
        return sorted((v.titulo(), v.pid()) for v in e.ventanas_visibles())

    def test_las_teclas_del_inspector_no_abren_nada(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=PAGINA_CON_TECLAS)
            velmor = e.arrancar_velmor()
            e.servidor.esperar_informe(cargada, tiempo=60)
            ventana = e.ventana("Velmor", pid=velmor.pid)
            antes = self.ventanas(e)
            self.assertEqual(antes, [("Velmor", velmor.pid)])
            for teclas in ("ctrl+shift+i", "ctrl+shift+d"):
                with self.subTest(teclas=teclas):
                    ventana.enfocar()
                    velmor_e2e.esperar_hasta(lambda: con_el_foco(e.servidor),
                                             que="que la página tenga el foco")
                    desde = len(e.servidor.informes())
                    ventana.teclas(teclas)
                    # A key after them reaches the page: the keyboard was the window's, so
                    # the combination was really pressed there and not lost on the way.
                    ventana.teclas("x")
                    e.servidor.esperar_informe(lambda d: d.get("tecla") == "x", desde=desde)
                    # The inspector (or the dialog asking whether to use it) would be a new
                    # window of the same process within a second or two.
                    time.sleep(2.5)
                    self.assertEqual(self.ventanas(e), antes)
            self.assertTrue(velmor.vivo())


if __name__ == "__main__":
    unittest.main()
