"""What the web view answers a page, with the real program and the real WebKitGTK: capture of
the microphone and the camera, script dialogs, downloads and responses it cannot show, file
choosers, a crash of the web process, and site data that outlives the process.

The pages are served by the stand-in at https://velmor.app/, where the launch page takes the
window by itself (or, for capture, where velmor_de_prueba sends it: that build has WebKit's
mock capture devices, since a test machine has no microphone or camera).
"""

import os
import signal
import time
import unittest

import velmor_e2e

velmor_e2e.entrar()


def pagina(cuerpo, titulo="aplicación"):
    return ("<!doctype html><html><head><meta charset=utf-8><title>" + titulo + "</title>" +
            velmor_e2e.GUION_DE_INFORME + "</head><body style='margin:0'>" + cuerpo +
            "</body></html>")


def arrancar(e, cuerpo, ruta="/"):
    e.servidor.ruta(ruta, cuerpo=cuerpo)
    velmor = e.arrancar_velmor()
    return velmor


def informe(e, clave, tiempo=60, desde=0):
    return e.servidor.esperar_informe(lambda d: isinstance(d, dict) and clave in d,
                                      tiempo=tiempo, desde=desde)[clave]


def procesos_web(velmor):
    """Pids of the program's WebKit web processes."""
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


def procesos_web_asentados(velmor, calma=1.5, tiempo=30):
    """The web processes once none has started for `calma` seconds. WebKit launches spare web
    processes on its own (after a navigation, for instance); killing one while the UI process
    is still reading its pid makes WebKit abort the UI process ("readPIDFromPeer"), which is a
    launch race of the test's own making, not a crash of a running page."""
    limite = time.monotonic() + tiempo
    anteriores = procesos_web(velmor)
    while time.monotonic() < limite:
        time.sleep(calma)
        actuales = procesos_web(velmor)
        if actuales and sorted(actuales) == sorted(anteriores):
            return actuales
        anteriores = actuales
    return anteriores


# Each result is reported as soon as it is known: a request that waited for a question would
# hold back everything after it.
PAGINA_DE_MEDIOS = pagina("""<script>
async function probar(pedido) {
  try {
    const flujo = await navigator.mediaDevices.getUserMedia(pedido);
    const pistas = flujo.getTracks().map((p) => p.kind).sort();
    flujo.getTracks().forEach((p) => p.stop());
    return {ok: true, pistas};
  } catch (error) {
    return {ok: false, error: error.name};
  }
}
(async () => {
  const pedidos = location.search === '?solo-microfono'
    ? [['microfono', {audio: true}]]
    : [['camara', {video: true}], ['camara_y_microfono', {audio: true, video: true}],
       ['microfono', {audio: true}], ['otra_vez', {audio: true}]];
  for (const [nombre, pedido] of pedidos) informar({[nombre]: await probar(pedido)});
})();
</script>""")

CONCEDIDO = {"ok": True, "pistas": ["audio"]}
DENEGADO = {"ok": False, "error": "NotAllowedError"}


class Medios(unittest.TestCase):
    """The microphone is asked about once, in a dialog of the program's own; the answer is
    kept in the data folder and holds after a restart. The camera and the screen are refused
    without a question."""

    def respuesta_guardada(self, e, ruta=False):
        """The kept answer's text (or its path), from the data folder under XDG_DATA_HOME."""
        datos = e.entorno()["XDG_DATA_HOME"]
        for carpeta in os.listdir(datos):
            fichero = os.path.join(datos, carpeta, "permiso-del-microfono")
            if os.path.exists(fichero):
                if ruta:
                    return fichero
                with open(fichero, errors="replace") as f:
                    return f.read()
        return None

    def dialogos(self, e):
        return [v for v in e.ventanas_visibles() if v.titulo() == "Micrófono"]

    def contestar(self, e, tecla):
        """Waits for the one question, answers it with its access key and waits for it to go."""
        dialogo = e.ventana("Micrófono")
        self.assertEqual(len(self.dialogos(e)), 1)
        velmor_e2e.esperar_hasta(lambda: e.pantalla.xprop("-root", "_NET_ACTIVE_WINDOW")
                                 .endswith(f"0x{dialogo.id:x}\n"),
                                 que="que la pregunta tenga el teclado")
        e.pantalla.ejecutar("xdotool", "key", "--clearmodifiers", tecla)
        e.pantalla.ejecutar("xdotool", "keyup", "alt", "ctrl", "shift", "super", comprobar=False)
        velmor_e2e.esperar_hasta(lambda: not dialogo.existe(), que="que la pregunta se cierre")

    def reiniciar(self, e, velmor):
        """Closes the program and starts it again on a page that asks for the microphone only;
        returns the new process and the page's first report."""
        e.ventana("Velmor", pid=velmor.pid).pedir_cierre()
        self.assertEqual(velmor.esperar_salida(), 0)
        marca = len(e.servidor.informes())
        velmor = e.arrancar_de_prueba("https://velmor.app/medios?solo-microfono")
        return velmor, marca

    def test_permitir_se_pregunta_una_vez_y_vale_tras_reiniciar(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            e.servidor.ruta("/medios", cuerpo=PAGINA_DE_MEDIOS)
            velmor = e.arrancar_de_prueba("https://velmor.app/medios")
            # Refused before any question is answered: so they were never asked.
            self.assertEqual(informe(e, "camara"), DENEGADO)
            self.assertEqual(informe(e, "camara_y_microfono"), DENEGADO)
            self.assertIsNone(self.respuesta_guardada(e))
            self.contestar(e, "alt+p")
            self.assertEqual(informe(e, "microfono"), CONCEDIDO)
            # The second request is answered from the kept answer: no dialog to wait for.
            self.assertEqual(informe(e, "otra_vez"), CONCEDIDO)
            self.assertEqual(self.dialogos(e), [])
            self.assertEqual(self.respuesta_guardada(e), "permitido\n")
            velmor, marca = self.reiniciar(e, velmor)
            self.assertEqual(informe(e, "microfono", desde=marca), CONCEDIDO)
            self.assertEqual(self.dialogos(e), [])

    def test_no_permitir_sigue_denegado_tras_reiniciar_hasta_que_se_borra_la_respuesta(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            e.servidor.ruta("/medios", cuerpo=PAGINA_DE_MEDIOS)
            velmor = e.arrancar_de_prueba("https://velmor.app/medios")
            self.contestar(e, "alt+n")
            self.assertEqual(informe(e, "microfono"), DENEGADO)
            self.assertEqual(informe(e, "otra_vez"), DENEGADO)
            self.assertEqual(self.respuesta_guardada(e), "denegado\n")
            velmor, marca = self.reiniciar(e, velmor)
            self.assertEqual(informe(e, "microfono", desde=marca), DENEGADO)
            self.assertEqual(self.dialogos(e), [])
            # A damaged answer is no answer: the user is asked again, and the new answer
            # replaces it.
            with open(self.respuesta_guardada(e, ruta=True), "wb") as f:
                f.write(b"\x00\xffden")
            velmor, marca = self.reiniciar(e, velmor)
            self.contestar(e, "alt+p")
            self.assertEqual(informe(e, "microfono", desde=marca), CONCEDIDO)
            self.assertEqual(self.respuesta_guardada(e), "permitido\n")


PAGINA_DE_DIALOGOS = pagina("""
<a id=salir href="/despues" style="display:block;width:100%;height:400px">salir</a>
<script>
const antes = performance.now();
alert('hola');
const alerta_ms = performance.now() - antes;
const confirmado = confirm('¿Seguro?');
const respuesta = prompt('¿Nombre?', 'por defecto');
// A page that asks before it is left: leaving must still go ahead.
addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'no te vayas'; });
informar({dialogos: {alerta_ms, confirmado, respuesta}});
</script>""")


class Dialogos(unittest.TestCase):
    def test_alert_vuelve_confirm_es_false_prompt_es_null_y_la_pagina_se_deja(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/despues", cuerpo=pagina("<script>informar({despues: true})</script>"))
            velmor = arrancar(e, PAGINA_DE_DIALOGOS)
            r = informe(e, "dialogos")
            self.assertIs(r["confirmado"], False)
            self.assertIsNone(r["respuesta"])
            self.assertLess(r["alerta_ms"], 1000)
            ventana = e.ventana("Velmor", pid=velmor.pid)
            self.assertEqual([v.titulo() for v in e.ventanas_visibles()], ["Velmor"])
            # A click gives the page the user's gesture that makes WebKit ask before unload.
            ventana.clic(300, 200)
            self.assertIs(informe(e, "despues"), True)
            self.assertEqual([v.titulo() for v in e.ventanas_visibles()], ["Velmor"])


PAGINA_DE_DESCARGAS = pagina("""
<a id=descarga download href="/fichero.bin" style="display:block;height:150px">descarga</a>
<a id=datos href="/fichero.bin" style="display:block;height:150px">datos</a>
<a id=adjunto href="/adjunto" style="display:block;height:150px">adjunto</a>
<script>
const documento = Math.random().toString(36).slice(2);
// A beacon still leaves when the click starts a navigation away from the page.
addEventListener('click', (e) =>
  navigator.sendBeacon('/informe', JSON.stringify({clic: e.target.id, documento})));
informar({cargada: documento});
</script>""")


class Descargas(unittest.TestCase):
    def test_nada_se_descarga_y_un_adjunto_que_se_puede_mostrar_se_muestra(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/fichero.bin", cuerpo=b"\x00\x01datos" * 100,
                            tipo="application/octet-stream",
                            cabeceras=[("Content-Disposition", 'attachment; filename="f.bin"')])
            e.servidor.ruta("/adjunto", cuerpo=pagina("<script>informar({adjunto: location.href})"
                                                      "</script>"),
                            cabeceras=[("Content-Disposition", ' Attachment ; filename="a.html"')])
            velmor = arrancar(e, PAGINA_DE_DESCARGAS)
            documento = informe(e, "cargada")
            ventana = e.ventana("Velmor", pid=velmor.pid)

            # A link with a download attribute does nothing at all.
            ventana.clic(200, 100)
            informe(e, "clic")
            time.sleep(2)
            self.assertEqual(e.servidor.peticiones(ruta="/fichero.bin"), [])

            # A response the web view cannot show is stopped: the page stays (the next click
            # below still comes from the same document).
            antes = len(e.servidor.informes())
            ventana.clic(200, 250)
            e.servidor.esperar_peticion(ruta="/fichero.bin")
            self.assertEqual(informe(e, "clic", desde=antes), "datos")
            time.sleep(2)

            # A displayable attachment replaces the page, as any other page would.
            antes = len(e.servidor.informes())
            ventana.clic(200, 400)
            clic = e.servidor.esperar_informe(lambda d: isinstance(d, dict) and "clic" in d,
                                              desde=antes)
            self.assertEqual(clic, {"clic": "adjunto", "documento": documento})
            self.assertEqual(informe(e, "adjunto"), "https://velmor.app/adjunto")

            # Nothing was saved anywhere under the user's folders.
            guardados = []
            for carpeta, _, ficheros in os.walk(e.grabador.casa):
                guardados += [os.path.join(carpeta, f) for f in ficheros
                              if f.startswith(("f.bin", "a.html", "fichero", "adjunto"))
                              or f.endswith(".wkdownload")]
            self.assertEqual(guardados, [])


def teclado(e, ventana, teclas, escribir=False):
    """Types into the window that has the input focus, through the X server's own keyboard
    (XTEST), as a user's keyboard does: GTK's file chooser takes no synthetic key events."""
    ventana.enfocar()
    time.sleep(0.5)
    e.pantalla.ejecutar("xdotool", "type" if escribir else "key", teclas)
    time.sleep(0.5)


PAGINA_DE_FICHEROS = pagina("""
<input type=file id=uno accept="image/*" style="display:block;width:100%;height:200px">
<input type=file id=varios multiple style="display:block;width:100%;height:200px">
<script>
for (const id of ['uno', 'varios']) {
  const entrada = document.getElementById(id);
  entrada.addEventListener('change', () =>
    informar({elegidos: {id, nombres: [...entrada.files].map((f) => f.name)}}));
  entrada.addEventListener('cancel', () => informar({cancelado: id}));
}
informar({cargada: true});
</script>""")


class Ficheros(unittest.TestCase):
    def test_el_selector_admite_cualquier_fichero_y_cancelar_no_elige_nada(self):
        with velmor_e2e.Escenario(self.id()) as e:
            velmor = arrancar(e, PAGINA_DE_FICHEROS)
            informe(e, "cargada")
            ventana = e.ventana("Velmor", pid=velmor.pid)
            fichero = os.path.join(e.carpeta, "notas.txt")
            with open(fichero, "w") as f:
                f.write("no soy una imagen\n")

            # Only images are asked for; a text file can still be chosen.
            ventana.clic(300, 120)
            selector = e.ventana("Elegir un fichero")
            teclado(e, selector, "ctrl+l")
            teclado(e, selector, fichero, escribir=True)
            # GTK 4.18's location entry completes a folder's name in place while the rest is
            # still being typed, and leaves what it added after the cursor: it goes.
            teclado(e, selector, "shift+End")
            teclado(e, selector, "Delete")
            teclado(e, selector, "Return")
            self.assertEqual(informe(e, "elegidos"), {"id": "uno", "nombres": ["notas.txt"]})

            # The input with `multiple` gets a chooser for several; cancelling it chooses none.
            antes = len(e.servidor.informes())
            ventana.clic(300, 320)
            selector = e.ventana("Elegir ficheros")
            teclado(e, selector, "Escape")
            self.assertEqual(informe(e, "cancelado", desde=antes), "varios")
            self.assertFalse([d for d in (i.datos for i in e.servidor.informes()[antes:])
                              if isinstance(d, dict) and "elegidos" in d])


PAGINA_QUE_CUENTA = pagina("<script>informar({viva: performance.timeOrigin, en: location.href})"
                           "</script>")


class ProcesoWeb(unittest.TestCase):
    def test_si_el_proceso_web_muere_la_pagina_vuelve_en_la_misma_ventana(self):
        with velmor_e2e.Escenario(self.id()) as e:
            velmor = arrancar(e, PAGINA_QUE_CUENTA)
            primera = e.servidor.esperar_informe(lambda d: isinstance(d, dict) and "viva" in d)
            ventana = e.ventana("Velmor", pid=velmor.pid)
            web = procesos_web_asentados(velmor)
            self.assertTrue(web, "no WebKitWebProcess under the program")
            antes = len(e.servidor.informes())
            for pid in web:
                os.kill(pid, signal.SIGKILL)
            segunda = e.servidor.esperar_informe(lambda d: isinstance(d, dict) and "viva" in d,
                                                 desde=antes)
            # A new document at the same address, in the same window of the same process.
            self.assertNotEqual(segunda["viva"], primera["viva"])
            self.assertEqual(segunda["en"], primera["en"])
            self.assertTrue(velmor.vivo())
            self.assertEqual(e.ventana("Velmor", pid=velmor.pid).id, ventana.id)
            self.assertTrue(procesos_web(velmor))


class DatosDelSitio(unittest.TestCase):
    def test_una_cookie_sigue_ahi_tras_salir_y_volver_a_abrir(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=pagina("<script>informar({cookie: true})</script>"),
                            cabeceras=[("Set-Cookie",
                                        "sesion=abc123; Max-Age=86400; Path=/; Secure; HttpOnly")])
            primera = e.arrancar_velmor()
            informe(e, "cookie")
            ventana = e.ventana("Velmor", pid=primera.pid)
            time.sleep(1)
            ventana.enfocar()
            teclado(e, ventana, "ctrl+q")
            self.assertEqual(primera.esperar_salida(), 0)

            marca = e.servidor.marca()
            segunda = e.arrancar_velmor()
            carga = e.servidor.esperar_peticion(ruta="/", desde=marca,
                                                predicado=lambda p: p.es_navegacion, tiempo=60)
            self.assertIn("sesion=abc123", carga.cabecera("Cookie", ""))
            self.assertTrue(segunda.vivo())


if __name__ == "__main__":
    unittest.main()
