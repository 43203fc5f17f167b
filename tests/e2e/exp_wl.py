import os, sys, time, unittest, subprocess, socket
import velmor_e2e
from velmor_e2e import accesibilidad, pantalla, comun
velmor_e2e.entrar()
class Exp(unittest.TestCase):
    def test_x(self):
        with velmor_e2e.Escenario(self.id(), pantalla=False) as e:
            x = pantalla.Pantalla(e.carpeta, ancho=1400, alto=950)
            x.arrancar()
            run = os.path.join(e.carpeta, "run")
            ent = {"PATH": os.environ["PATH"], "XDG_RUNTIME_DIR": run, "HOME": e.carpeta, "DISPLAY": x.display}
            log = open(os.path.join(e.carpeta, "weston.log"), "wb")
            w = subprocess.Popen(["weston", "--backend=x11-backend.so", "--use-pixman", "--no-config", "--shell=kiosk-shell.so", "--width=1300", "--height=900", "--socket=wl-x", "--idle-time=0"], env=ent, stdout=log, stderr=subprocess.STDOUT)
            comun.esperar_hasta(lambda: os.path.exists(os.path.join(run, "wl-x")), 20, que="weston")
            time.sleep(1)
            ee = {"WAYLAND_DISPLAY": "wl-x", "GDK_BACKEND": "wayland"}
            for k in ("VARIANTE_B", "VARIANTE_C"):
                if os.environ.get(k): ee[k] = "1"
            v = e.arrancar_velmor(entorno_extra=ee)
            time.sleep(5)
            print(subprocess.run(["xwininfo", "-root", "-tree"], env={"DISPLAY": x.display}, capture_output=True, text=True).stdout[:1500])
            a = accesibilidad.arbol(e, v.pid)
            print(a.texto() if a else None)
            x.captura("/tmp/accdbg/wl0.png")
            for k in os.environ.get("TECLAS","").split():
                if k.startswith("clic:"):
                    cx, cy = k[5:].split(",")
                    x.ejecutar("xdotool", "mousemove", cx, cy, "click", "1")
                elif k.startswith("mover:"):
                    cx, cy = k[6:].split(",")
                    x.ejecutar("xdotool", "mousemove", cx, cy)
                elif k.startswith("esc:"):
                    x.ejecutar("xdotool", "type", k[4:])
                else:
                    x.ejecutar("xdotool", "key", k)
                time.sleep(0.8)
                a = accesibilidad.arbol(e, v.pid)
                print(k, "->", a.enfocado() if a else None)
                x.captura(f"/tmp/accdbg/wl-{k.replace(':','_').replace(',','_')}.png")
            x.captura("/tmp/accdbg/wl1.png")
            w.terminate(); x.parar()
unittest.main()
