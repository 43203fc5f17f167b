"""The window's and the application's life, and the menu's commands, with the real program.

Closing the window ends the process with status 0, however the close is asked for and however
often; Quit ends it at once, with no close request; a second launch reaches the running
instance instead of opening a window and brings that window to the front, visible or minimized. The menu's keys act on the window and, for editing, on the page — after
the page has had the key.

The launch page takes the window to https://velmor.app/ by itself, so the scenarios serve their
page there; velmor_de_prueba is used where a page must listen to the window's close request.
"""

import os
import signal
import subprocess
import time
import unittest

import velmor_e2e

velmor_e2e.entrar()

# Both pages number their reports (fetches may arrive out of order) and report whether the
# document has the focus whenever that changes: the sign that GTK knows which window has it.
GUION_DE_FOCO = """<script>
let n = 0;
const foco = () => informar({n: ++n, foco: document.hasFocus()});
addEventListener('focus', foco);
addEventListener('blur', foco);
</script>"""

PAGINA = ("<!doctype html><html><head><meta charset=utf-8><title>aplicación</title>" +
          velmor_e2e.GUION_DE_INFORME + GUION_DE_FOCO +
          "</head><body style='background:#2040a0'>"
          "<script>informar({cargada: location.href}); foco();</script></body></html>")

# A text area that reports what the user's keys did to it: the keys it saw (so it is known
# that the page had them first), its value and its selection after each change.
PAGINA_DE_TEXTO = ("<!doctype html><html><head><meta charset=utf-8><title>texto</title>" +
                   velmor_e2e.GUION_DE_INFORME + GUION_DE_FOCO + """</head><body>
<textarea id=t autofocus style='width:600px;height:300px'></textarea>
<script>
const t = document.getElementById('t');
const teclas = [];
const estado = (extra) => informar(Object.assign(
    {n: ++n, valor: t.value, seleccion: [t.selectionStart, t.selectionEnd], teclas}, extra));
t.addEventListener('keydown', (e) => { if (e.ctrlKey) teclas.push('ctrl+' + e.key.toLowerCase()); });
t.addEventListener('keyup', (e) => estado({soltada: e.key}));
t.addEventListener('input', (e) => estado({tipo: e.inputType}));
t.addEventListener('copy', () => estado({copiado: true}));
document.addEventListener('selectionchange', () => estado({}));
t.focus();
informar({cargada: location.href});
foco();
</script></body></html>""")


def herramienta_ventana():
    ruta = os.environ.get("VELMOR_E2E_VENTANA")
    if not ruta:
        raise unittest.SkipTest("VELMOR_E2E_VENTANA no está definido (CTest lo define)")
    return ruta


def arrancar_con_la_aplicacion(e, cuerpo=PAGINA):
    e.servidor.ruta("/", cuerpo=cuerpo)
    velmor = e.arrancar_velmor()
    e.servidor.esperar_informe(lambda d: isinstance(d, dict) and "cargada" in d, tiempo=60)
    ventana = e.ventana("Velmor", pid=velmor.pid)
    enfocar(e, ventana)
    return velmor, ventana


def ultimo(e, clave):
    """The newest report (by the page's own numbering) that carries `clave`, or None."""
    informes = [d for d in (i.datos for i in e.servidor.informes())
                if isinstance(d, dict) and clave in d and "n" in d]
    return max(informes, key=lambda d: d["n"], default=None)


def enfocar(e, ventana):
    """Gives the window the X input focus and waits until the page has heard it: GTK hands a
    key to the window it knows to have the focus, and a key sent sooner is lost."""
    ventana.enfocar()
    velmor_e2e.esperar_hasta(lambda: (d := ultimo(e, "foco")) is not None and d["foco"],
                             que="que la página sepa que su ventana tiene el foco")


def ventana_activa(e):
    texto = e.pantalla.xprop("-root", "_NET_ACTIVE_WINDOW")
    return int(texto.rsplit("#", 1)[1].split(",")[0].strip(), 16) if "#" in texto else None


class Cerrar(unittest.TestCase):
    def test_ctrl_w_cierra_la_ventana_y_el_proceso_sale_con_0(self):
        with velmor_e2e.Escenario(self.id()) as e:
            velmor, ventana = arrancar_con_la_aplicacion(e)
            # Uninstalled, the window still finds its icon: the build tree's icon theme.
            self.assertIn("Icon (32 x 32)", e.pantalla.xprop("-id", str(ventana.id),
                                                             "_NET_WM_ICON"))
            ventana.teclas("ctrl+w")
            self.assertEqual(velmor.esperar_salida(), 0)
            self.assertEqual(e.ventanas_visibles(), [])

    def test_cerrar_ventana_del_menu_archivo_es_la_misma_peticion(self):
        with velmor_e2e.Escenario(self.id()) as e:
            velmor, ventana = arrancar_con_la_aplicacion(e)
            # The menu bar's second entry is File; its only item sits right below it.
            ventana.clic(70, 10)
            time.sleep(0.8)
            ventana.clic(100, 45)
            self.assertEqual(velmor.esperar_salida(), 0)

    def test_peticiones_de_cierre_seguidas_cierran_una_sola_vez(self):
        with velmor_e2e.Escenario(self.id()) as e:
            velmor, ventana = arrancar_con_la_aplicacion(e)
            # Three requests before the first is answered: the close button's message twice
            # and the key once. The first closes; the others find nothing left to close.
            ventana.pedir_cierre()
            ventana.pedir_cierre()
            ventana.teclas("ctrl+w")
            self.assertEqual(velmor.esperar_salida(), 0)


class Salir(unittest.TestCase):
    """Quit and the session's terminate request: a page that listens for the window's close
    request would hear one; it hears none, and the process ends with status 0 at once."""

    def salir(self, como):
        with velmor_e2e.Escenario(self.id()) as e:
            velmor = e.arrancar_de_prueba("puente_cierre.html")
            escucha = e.servidor.esperar_informe(
                lambda d: isinstance(d, dict) and d.get("pagina") == "cierre" and "escucha" in d,
                tiempo=60)["escucha"]
            self.assertTrue(escucha["ok"], escucha)
            ventana = e.ventana("Velmor", pid=velmor.pid)
            como(ventana, velmor)
            self.assertEqual(velmor.esperar_salida(), 0)
            self.assertEqual([d for d in (i.datos for i in e.servidor.informes())
                              if isinstance(d, dict) and "evento" in d], [])
            self.assertEqual(e.servidor.peticiones(ruta="/despues"), [])

    def test_ctrl_q_sale_con_0_sin_pedir_el_cierre_de_la_ventana(self):
        def ctrl_q(ventana, velmor):
            ventana.enfocar()
            ventana.teclas("ctrl+q")
        self.salir(ctrl_q)

    def test_sigterm_del_fin_de_sesion_sale_como_quit(self):
        self.salir(lambda ventana, velmor: os.kill(velmor.pid, signal.SIGTERM))


class SegundaInstancia(unittest.TestCase):
    def test_otro_arranque_muestra_la_ventana_abierta_o_minimizada(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            velmor, ventana = arrancar_con_la_aplicacion(e)
            otra = e.arrancar([herramienta_ventana()], nombre="otra-ventana")
            de_otra = e.ventana("Prueba", pid=otra.pid)
            velmor_e2e.esperar_hasta(lambda: ventana_activa(e) not in (None, ventana.id),
                                     que="que la otra ventana quede delante")

            segundo = e.arrancar_velmor()
            self.assertEqual(segundo.esperar_salida(), 0)
            velmor_e2e.esperar_hasta(lambda: ventana_activa(e) == ventana.id,
                                     que="que la ventana de Velmor pase delante")
            self.assertTrue(velmor.vivo())
            self.assertEqual(len([v for v in e.ventanas_visibles() if v.titulo() == "Velmor"]), 1)
            self.assertTrue(de_otra.existe())

            # Documents and addresses handed to the running application change nothing.
            abrir = subprocess.run(
                ["gdbus", "call", "--session", "--dest", "app.velmor.escritorio",
                 "--object-path", "/app/velmor/escritorio",
                 "--method", "org.freedesktop.Application.Open",
                 "['file:///etc/hosts', 'https://other.example/']", "{}"],
                env=e.entorno(), capture_output=True, text=True)
            self.assertIn("does not open files", abrir.stderr)
            time.sleep(1)
            self.assertEqual(len([v for v in e.ventanas_visibles() if v.titulo() == "Velmor"]), 1)
            self.assertEqual(e.grabador.urls(), [])

            # Minimized with the frame's minimize button (the manager iconifies it): a further
            # launch restores it and brings it to the front, and opens no other.
            e.pantalla.ejecutar("xdotool", "windowminimize", "--sync", str(ventana.id))
            velmor_e2e.esperar_hasta(lambda: not ventana.existe(), que="que se minimice")
            tercero = e.arrancar_velmor()
            self.assertEqual(tercero.esperar_salida(), 0)
            velmor_e2e.esperar_hasta(ventana.existe, que="que la ventana vuelva")
            velmor_e2e.esperar_hasta(lambda: ventana_activa(e) == ventana.id,
                                     que="que la ventana de Velmor vuelva delante")
            time.sleep(1.5)  # and it stays: nothing minimizes it again
            self.assertEqual(len([v for v in e.ventanas_visibles() if v.titulo() == "Velmor"]), 1)
            self.assertTrue(velmor.vivo())
            # Only the first process ever asked for the application's page.
            self.assertEqual(len([p for p in e.servidor.peticiones(ruta="/") if p.es_navegacion]), 1)


class Menu(unittest.TestCase):
    def test_pantalla_completa_va_y_vuelve(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            velmor, ventana = arrancar_con_la_aplicacion(e)
            normal = ventana.esperar_tamano(lambda t: True)
            for esperado in ((1600, 1000), normal):
                # Right after the manager has reconfigured a window for full screen, X now and
                # then loses a synthetic key on its way to GTK; a user would press again, and
                # so does this (each press is still one toggle: the size is checked after it).
                for _ in range(3):
                    enfocar(e, ventana)
                    ventana.teclas("super+ctrl+f")
                    try:
                        ventana.esperar_tamano(lambda t: t == esperado, tiempo=5)
                        break
                    except velmor_e2e.TiempoAgotado:
                        continue
                self.assertEqual(ventana.geometria().tamano, esperado)
            self.assertTrue(velmor.vivo())

    def test_acerca_de_abre_la_ventana_de_la_aplicacion_y_no_otra_de_velmor(self):
        with velmor_e2e.Escenario(self.id()) as e:
            velmor, ventana = arrancar_con_la_aplicacion(e)
            # The first menu is the application's; About is its first item.
            ventana.clic(25, 10)
            time.sleep(0.8)
            ventana.clic(60, 45)
            acerca = e.ventana("About Velmor")
            self.assertNotEqual(acerca.id, ventana.id)
            # Closing it leaves the application running; closing the window still ends it.
            acerca.teclas("Escape")
            velmor_e2e.esperar_hasta(lambda: not acerca.existe(), que="que se cierre")
            self.assertTrue(velmor.vivo())
            # Ctrl+W is the window's own key, whoever inside it has the focus: the page does
            # not need it back from the closed dialog.
            ventana.enfocar()
            ventana.teclas("ctrl+w")
            self.assertEqual(velmor.esperar_salida(), 0)

    def test_las_teclas_de_edicion_llegan_antes_a_la_pagina_y_actuan_en_ella(self):
        with velmor_e2e.Escenario(self.id()) as e:
            velmor, ventana = arrancar_con_la_aplicacion(e, PAGINA_DE_TEXTO)

            def valor():
                return (ultimo(e, "valor") or {}).get("valor")

            def seleccion():
                return (ultimo(e, "seleccion") or {}).get("seleccion")

            def cambio():
                d = ultimo(e, "tipo")
                return d and (d["tipo"], d["valor"])

            ventana.clic(300, 150)
            ventana.escribir("hola")
            velmor_e2e.esperar_hasta(lambda: valor() == "hola", que="«hola» en el texto")
            # Each key waits for what it did before the next one goes.
            pasos = (("ctrl+a", lambda: seleccion() == [0, 4], "todo seleccionado"),
                     ("ctrl+c", lambda: ultimo(e, "copiado"), "la copia"),
                     ("End", lambda: seleccion() == [4, 4], "el cursor al final"),
                     ("ctrl+v", lambda: cambio() == ("insertFromPaste", "holahola"), "el pegado"),
                     ("ctrl+z", lambda: cambio() == ("historyUndo", "hola"), "el deshacer"))
            for teclas, hecho, que in pasos:
                ventana.teclas(teclas)
                velmor_e2e.esperar_hasta(hecho, que=f"{que} tras {teclas}")
            # The page saw every one of the keys before the menu or WebKit acted on them.
            self.assertEqual(ultimo(e, "teclas")["teclas"], ["ctrl+a", "ctrl+c", "ctrl+v", "ctrl+z"])
            # And each acted once: one paste, one undo.
            cambios = sorted((d for d in (i.datos for i in e.servidor.informes())
                              if isinstance(d, dict) and "tipo" in d), key=lambda d: d["n"])
            self.assertEqual([(d["tipo"], d["valor"]) for d in cambios][-2:],
                             [("insertFromPaste", "holahola"), ("historyUndo", "hola")])
            self.assertTrue(velmor.vivo())


if __name__ == "__main__":
    unittest.main()
