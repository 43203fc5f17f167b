import os, sys, time, unittest
import velmor_e2e
from velmor_e2e import accesibilidad
velmor_e2e.entrar()

class Exp(unittest.TestCase):
    def test_x(self):
        with velmor_e2e.Escenario(self.id(), servidor="parado", gestor_de_ventanas=True) as e:
            extra = {}
            if os.environ.get("TEMA"): extra["GTK_THEME"] = os.environ["TEMA"]
            if os.environ.get("PRE"): extra["LD_PRELOAD"] = os.environ["PRE"]
            for k in ("VARIANTE_B", "VARIANTE_C"):
                if os.environ.get(k): extra[k] = "1"
            v = e.arrancar_velmor(entorno_extra=extra)
            ven = e.ventana("Velmor", pid=v.pid)
            time.sleep(4)
            a = accesibilidad.esperar_arbol(e, v.pid, lambda a: a.buscar(rol="frame"))
            print(a.texto())
            e.captura("inicio")
            for n, k in enumerate(os.environ.get("TECLAS", "").split()):
                if k.startswith("clic:"):
                    x, y = k[5:].split(",")
                    ven.clic(int(x), int(y))
                elif k.startswith("esc:"):
                    e.pantalla.ejecutar("xdotool", "type", k[4:])
                else:
                    e.pantalla.ejecutar("xdotool", "key", "--clearmodifiers", k)
                time.sleep(0.7)
                a = accesibilidad.arbol(e, v.pid)
                f = a.enfocado() if a else None
                print(k, "->", f)
                e.captura(f"{n:02d}-" + k.replace(":", "_").replace(",", "_"))
            a = accesibilidad.arbol(e, v.pid)
            print(a.texto())
            for n in a.nodos():
                if n.atributos: print(n.rol, n.nombre, n.atributos)
            print(open(os.path.join(e.carpeta, "00-velmor.stderr")).read()[-4000:])
unittest.main()
