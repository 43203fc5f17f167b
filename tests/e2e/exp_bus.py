import os, sys, time, unittest, subprocess
import velmor_e2e
from velmor_e2e import accesibilidad
velmor_e2e.entrar()
class Exp(unittest.TestCase):
    def test_x(self):
        with velmor_e2e.Escenario(self.id(), servidor="parado", gestor_de_ventanas=True) as e:
            v = e.arrancar_velmor()
            ven = e.ventana("Velmor", pid=v.pid)
            for i in range(15):
                t=time.monotonic()
                h = subprocess.run(["/usr/bin/python3", accesibilidad.GUION, str(v.pid)], env=e.entorno(), capture_output=True)
                print(i, h.returncode, round(time.monotonic()-t,2), h.stderr.decode()[-300:], len(h.stdout))
                if i in (5, 12): print(subprocess.run("ps -eo pid,ppid,stat,args | grep -v ps", shell=True, capture_output=True, text=True).stdout)
            print(open(os.path.join(e.carpeta, "dbus.log")).read())
unittest.main()
