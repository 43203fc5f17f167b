"""The keyboard and the pointer around the menu bar, with the real program: after a menu
closes the page has the keyboard again, however it closed; F10 opens the bar; the click that
activates an inactive window reaches no page handler; Services and Help are never empty; the
About window answers Escape, Ctrl+W and Ctrl+Q and starts with nothing selected.

Every key is released before the next one is sent, and every step waits for what it causes
(the page's report of its focus or of its text, a window that comes or goes), never for time.
"""

import os
import unittest

import velmor_e2e

velmor_e2e.entrar()

# A text area that reports its text after every change, and when it gains or loses the
# keyboard (the web view losing it to the menu bar blurs it; getting it back focuses it).
PAGINA_DE_TEXTO = ("<!doctype html><html><head><meta charset=utf-8><title>texto</title>" +
                   velmor_e2e.GUION_DE_INFORME + """</head><body style='margin:0'>
<textarea id=t autofocus style='width:600px;height:300px;font-size:28px' spellcheck=false></textarea>
<script>
const t = document.getElementById('t');
let n = 0;
const decir = (o) => informar(Object.assign({n: ++n}, o));
t.addEventListener('input', () => decir({valor: t.value}));
t.addEventListener('focus', () => decir({foco: true}));
t.addEventListener('blur', () => decir({foco: false}));
t.focus();
decir({cargada: location.href});
</script></body></html>""")


def arrancar(e, cuerpo):
    e.servidor.ruta("/", cuerpo=cuerpo)
    velmor = e.arrancar_velmor()
    e.servidor.esperar_informe(lambda d: isinstance(d, dict) and "cargada" in d, tiempo=60)
    ventana = e.ventana("Velmor", pid=velmor.pid)
    return velmor, ventana


class Informes:
    """The page's reports in order, each awaited once."""

    def __init__(self, e):
        self.e = e
        self.desde = 0

    def esperar(self, condicion, que):
        def hallado():
            for i, informe in enumerate(self.e.servidor.informes()):
                if i >= self.desde and isinstance(informe.datos, dict) and condicion(informe.datos):
                    self.desde = i + 1
                    return informe.datos
            return None
        return velmor_e2e.esperar_hasta(hallado, que=que)

    def foco(self, tiene):
        return self.esperar(lambda d: d.get("foco") is tiene,
                            "que el campo de texto " + ("tenga" if tiene else "pierda") + " el teclado")

    def valor(self, texto):
        return self.esperar(lambda d: d.get("valor") == texto, f"el texto {texto!r} en la página")


def teclear(ventana, *teclas):
    """Presses and releases each key, and makes sure nothing is left held."""
    for tecla in teclas:
        ventana.teclas(tecla)
    ventana.pantalla.ejecutar("xdotool", "keyup", "ctrl", "shift", "alt", "super", comprobar=False)


class TecladoTrasElMenu(unittest.TestCase):
    def test_tras_escape_seleccionar_todo_f10_y_un_clic_fuera_se_sigue_escribiendo(self):
        with velmor_e2e.Escenario(self.id()) as e:
            velmor, ventana = arrancar(e, PAGINA_DE_TEXTO)
            informes = Informes(e)
            ventana.enfocar()
            teclear(ventana, "a")
            informes.valor("a")
            e.captura("antes")
            # ...
