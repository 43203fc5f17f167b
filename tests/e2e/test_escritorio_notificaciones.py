"""What the web application tells its user outside its page, with the real program, the real
WebKitGTK and the stand-in at https://velmor.app/: notifications on the desktop after the user's
consent, the message sound, and the unread count on the launcher; and the consent question
itself, which closes with the page that asked and never holds the window.

Notifications reach a recording notification server on the scenario's own session bus
(python-dbusmock's notification daemon; GLib's freedesktop back end, chosen with
GNOTIFICATION_BACKEND). The launcher's signals are read from the same bus with dbus-monitor, and
the question's accessible tree through AT-SPI (velmor_e2e.accesibilidad).
"""

import io
import os
import re
import signal
import struct
import time
import unittest
import wave

import velmor_e2e

velmor_e2e.entrar()

import dbus  # noqa: E402  (python3-dbus, which python3-dbusmock brings)
from velmor_e2e import accesibilidad  # noqa: E402

ENTORNO_DE_NOTIFICACIONES = {"GNOTIFICATION_BACKEND": "freedesktop"}
TITULO_DE_LA_PREGUNTA = "Notificaciones"


def pagina(cuerpo):
    return ("<!doctype html><html><head><meta charset=utf-8><title>aplicación</title>" +
            velmor_e2e.GUION_DE_INFORME + "</head><body style='margin:0'>" + cuerpo +
            "</body></html>")


# The top half asks for notifications, the bottom half goes to `/otra` (or wherever ?ir= says);
# keys make, replace, close and click-wire notifications. Every result is reported.
PAGINA = pagina("""
<div id=pedir style="position:fixed;left:0;top:0;width:100%;height:50%"></div>
<div id=ir style="position:fixed;left:0;top:50%;width:100%;height:50%"></div>
<iframe src="https://velmor.app/marco" style="width:10px;height:10px;border:0"></iframe>
<script>
informar({carga: Notification.permission, insignia: typeof navigator.setAppBadge,
          origen: location.origin});
navigator.permissions.query({name: 'notifications'}).then((p) => informar({consulta: p.state}));
pedir.onclick = async () => {
  // ?irse: the page leaves by itself while its question is open.
  if (location.search === '?irse') setTimeout(() => { location.href = '/otra'; }, 1500);
  informar({permiso: await Notification.requestPermission()});
};
ir.onclick = () => { location.href = new URLSearchParams(location.search).get('ir') || '/otra'; };
const avisos = {};
addEventListener('keydown', (e) => {
  if (e.key === 'a') avisos.a = new Notification('Cita', {body: 'Mañana a las 10', tag: 'cita'});
  if (e.key === 'b')
    avisos.b = new Notification('Cita cambiada', {body: 'Mañana a las 11', tag: 'cita'});
  if (e.key === 'c') avisos.b.close();
  if (e.key === 'd') {
    avisos.d = new Notification('Mensaje', {body: 'Hola'});
    avisos.d.onclick = () => informar({clic: 'd'});
  }
  if (e.key === 'i') navigator.setAppBadge(3).then(() => informar({insignia_puesta: 3}));
  if (e.key === 'j') navigator.clearAppBadge().then(() => informar({insignia_borrada: true}));
  informar({tecla: e.key});
});
</script>""")

# A count the platform refuses is refused here too, and sends nothing.
PAGINA_CON_RECHAZO = PAGINA.replace("<script>", """<script>
navigator.setAppBadge(-1).then(() => informar({rechazo: 'ninguno'}),
                               (error) => informar({rechazo: error.name}));""", 1)

MARCO = pagina("<script>informar({marco: typeof navigator.setAppBadge})</script>")


def informe(e, clave, desde=0, tiempo=60):
    return e.servidor.esperar_informe(lambda d: isinstance(d, dict) and clave in d,
                                      tiempo=tiempo, desde=desde)[clave]


class Bus:
    """The recording notification server and a monitor of the launcher's signals, on the
    scenario's session bus."""

    def __init__(self, e):
        self.e = e
        e.arrancar(["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"],
                   nombre="servidor-de-notificaciones")
        self.monitor = e.arrancar(
            ["dbus-monitor", "--address", e.direccion_del_bus,
             "type='signal',interface='com.canonical.Unity.LauncherEntry'"], nombre="monitor")
        self.conexion = dbus.bus.BusConnection(e.direccion_del_bus)
        velmor_e2e.esperar_hasta(
            lambda: self.conexion.name_has_owner("org.freedesktop.Notifications"),
            que="el servidor de notificaciones")
        self.servidor = self.conexion.get_object("org.freedesktop.Notifications",
                                                 "/org/freedesktop/Notifications")

    def llamadas(self, metodo):
        """The arguments of every call of `metodo` the server got, in order."""
        return [list(args) for _, nombre, args in
                self.servidor.GetCalls(dbus_interface="org.freedesktop.DBus.Mock")
                if nombre == metodo]

    def esperar_llamadas(self, metodo, cuantas):
        velmor_e2e.esperar_hasta(lambda: len(self.llamadas(metodo)) >= cuantas,
                                 que=f"{cuantas} llamadas a {metodo}")
        return self.llamadas(metodo)

    def pulsar(self, numero):
        """The desktop's click on notification `numero`."""
        self.servidor.EmitSignal("org.freedesktop.Notifications", "ActionInvoked", "us",
                                 [dbus.UInt32(numero), "default"],
                                 dbus_interface="org.freedesktop.DBus.Mock")

    def insignias(self):
        """Every launcher-entry signal seen: (entry, {property: value})."""
        senales = []
        for bloque in self.monitor.salida().split("signal time=")[1:]:
            if "member=Update" not in bloque:
                continue
            entrada = re.search(r'string "(application://[^"]*)"', bloque).group(1)
            propiedades = {}
            for nombre, tipo, valor in re.findall(
                    r'string "([a-z-]+)"\s+variant\s+(int64|boolean)\s+(\S+)', bloque):
                propiedades[nombre] = int(valor) if tipo == "int64" else valor == "true"
            senales.append((entrada, propiedades))
        return senales


def identificador(e):
    """The application's id: its data folder is named after it."""
    datos = e.entorno()["XDG_DATA_HOME"]
    return next(n for n in os.listdir(datos) if os.path.isdir(os.path.join(datos, n, "")) and
                n.count(".") >= 2)


def respuesta_guardada(e):
    datos = e.entorno()["XDG_DATA_HOME"]
    for carpeta in os.listdir(datos):
        fichero = os.path.join(datos, carpeta, "permiso-de-notificaciones")
        if os.path.exists(fichero):
            with open(fichero) as f:
                return f.read(), os.stat(fichero).st_mode & 0o777
    return None, None


def preguntas(e):
    return [v for v in e.ventanas_visibles() if v.titulo() == TITULO_DE_LA_PREGUNTA]


def procesos_web_asentados(velmor, calma=1.5, tiempo=30):
    """The program's WebKit web processes once none has started for `calma` seconds (killing
    one the UI process is still launching would be a race of the test's own making)."""
    def procesos():
        pids = []
        for pid in velmor.descendientes():
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if os.path.basename(f.read().split(b"\0")[0]) == b"WebKitWebProcess":
                        pids.append(pid)
            except OSError:
                continue
        return sorted(pids)
    limite = time.monotonic() + tiempo
    anteriores = procesos()
    while time.monotonic() < limite:
        time.sleep(calma)
        actuales = procesos()
        if actuales and actuales == anteriores:
            return actuales
        anteriores = actuales
    return anteriores


def pulsar(e, tecla):
    """One key (or combination) to the focused window, then every modifier released."""
    e.pantalla.ejecutar("xdotool", "key", "--clearmodifiers", tecla)
    e.pantalla.ejecutar("xdotool", "keyup", "alt", "ctrl", "shift", "super", comprobar=False)


def contestar(e, tecla):
    """Waits for the one question, answers it with its access key and waits for it to go."""
    pregunta = e.ventana(TITULO_DE_LA_PREGUNTA)
    velmor_e2e.esperar_hasta(lambda: e.pantalla.xprop("-root", "_NET_ACTIVE_WINDOW")
                             .endswith(f"0x{pregunta.id:x}\n"), que="que la pregunta tenga el teclado")
    pulsar(e, tecla)
    velmor_e2e.esperar_hasta(lambda: not pregunta.existe(), que="que la pregunta se cierre")


def arrancar(e, principal=PAGINA):
    e.servidor.ruta("/", cuerpo=principal)
    e.servidor.ruta("/marco", cuerpo=MARCO)
    return e.arrancar_velmor(entorno_extra=ENTORNO_DE_NOTIFICACIONES)


def reiniciar(e, velmor):
    e.ventana("Velmor", pid=velmor.pid).pedir_cierre()
    assert velmor.esperar_salida() == 0
    marca = len(e.servidor.informes())
    return e.arrancar_velmor(entorno_extra=ENTORNO_DE_NOTIFICACIONES), marca


@velmor_e2e.solo_x11
class Notificaciones(unittest.TestCase):
    def test_permitir_muestra_reemplaza_retira_y_el_clic_trae_la_ventana_y_llega_a_la_pagina(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            bus = Bus(e)
            velmor = arrancar(e)
            self.assertEqual(informe(e, "carga"), "default")
            ventana = e.ventana("Velmor", pid=velmor.pid)
            ventana.clic(400, 100)
            contestar(e, "alt+p")
            self.assertEqual(informe(e, "permiso"), "granted")
            self.assertEqual(respuesta_guardada(e), ("permitido\n", 0o600))

            # Shown as the application's own: its title, body and desktop entry.
            marca = len(e.servidor.informes())
            pulsar(e, "a")
            informe(e, "tecla", desde=marca)
            (nombre, reemplaza, icono, titulo, cuerpo, acciones, pistas, _), = \
                bus.esperar_llamadas("Notify", 1)
            self.assertEqual((titulo, cuerpo, reemplaza), ("Cita", "Mañana a las 10", 0))
            self.assertEqual(pistas["desktop-entry"], identificador(e))
            self.assertIn("default", acciones)
            primera = 1  # the mock server numbers its notifications from 1

            # The same tag replaces it on the desktop; the page's close() withdraws it.
            pulsar(e, "b")
            segunda = bus.esperar_llamadas("Notify", 2)[1]
            self.assertEqual((segunda[3], segunda[4], segunda[1]),
                             ("Cita cambiada", "Mañana a las 11", primera))
            pulsar(e, "c")
            self.assertEqual(bus.esperar_llamadas("CloseNotification", 1), [[primera]])

            # Clicked on the desktop: the window comes back and the page's onclick runs.
            pulsar(e, "d")
            tercera = bus.esperar_llamadas("Notify", 3)[2]
            self.assertEqual((tercera[3], tercera[1]), ("Mensaje", 0))
            e.pantalla.ejecutar("xdotool", "windowminimize", "--sync", str(ventana.id))
            marca = len(e.servidor.informes())
            bus.pulsar(2)
            self.assertEqual(informe(e, "clic", desde=marca), "d")
            velmor_e2e.esperar_hasta(
                lambda: e.pantalla.xprop("-root", "_NET_ACTIVE_WINDOW")
                .endswith(f"0x{ventana.id:x}\n"), que="que la ventana vuelva al frente")

            # What is still shown goes when the program ends (a clicked one is gone already, as
            # notification servers close it); the answer holds after it, from the first page
            # on, without a question.
            pulsar(e, "a")
            bus.esperar_llamadas("Notify", 4)
            velmor, marca = reiniciar(e, velmor)
            self.assertEqual(bus.esperar_llamadas("CloseNotification", 2)[1], [3])
            self.assertEqual(informe(e, "carga", desde=marca), "granted")
            self.assertEqual(informe(e, "consulta", desde=marca), "granted")
            e.ventana("Velmor", pid=velmor.pid).clic(400, 100)
            self.assertEqual(informe(e, "permiso", desde=marca), "granted")
            self.assertEqual(preguntas(e), [])

    def test_no_permitir_vale_tras_reiniciar_y_otro_origen_se_deniega_sin_preguntar(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            Bus(e)
            e.servidor.ruta("/", cuerpo=PAGINA, host="www.velmor.app")
            velmor = arrancar(e, PAGINA.replace("'/otra'; };", "'https://www.velmor.app/'; };", 1))
            informe(e, "carga")
            ventana = e.ventana("Velmor", pid=velmor.pid)

            # Another origin (a host below the application's, inside the window): refused
            # without a question. The engine refuses a frame of another origin by itself.
            marca = len(e.servidor.informes())
            ventana.clic(400, 500)
            self.assertEqual(informe(e, "origen", desde=marca), "https://www.velmor.app")
            ventana.clic(400, 100)
            self.assertEqual(informe(e, "permiso", desde=marca), "denied")
            self.assertEqual(preguntas(e), [])
            self.assertEqual(respuesta_guardada(e), (None, None))

            velmor, marca = reiniciar(e, velmor)
            informe(e, "carga", desde=marca)
            e.ventana("Velmor", pid=velmor.pid).clic(400, 100)
            contestar(e, "alt+n")
            self.assertEqual(informe(e, "permiso", desde=marca), "denied")
            self.assertEqual(respuesta_guardada(e), ("denegado\n", 0o600))

            # The engine cannot be told of a refusal before the page loads (its list of refused
            # origins leaves Notification.permission at "default", measured): the request is
            # refused at once instead.
            velmor, marca = reiniciar(e, velmor)
            informe(e, "carga", desde=marca)
            e.ventana("Velmor", pid=velmor.pid).clic(400, 100)
            self.assertEqual(informe(e, "permiso", desde=marca), "denied")
            self.assertEqual(preguntas(e), [])


def sonido_wav(segundos=0.3):
    """A short tone as a WAV file."""
    datos = io.BytesIO()
    with wave.open(datos, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", 8000 if (i // 10) % 2 else -8000)
                               for i in range(int(8000 * segundos))))
    return datos.getvalue()


class SonidoEInsignia(unittest.TestCase):
    def test_un_sonido_sin_gesto_suena_y_la_insignia_llega_al_lanzador(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            bus = Bus(e)
            e.servidor.ruta("/aviso.wav", cuerpo=sonido_wav(), tipo="audio/wav")
            e.servidor.ruta("/sonido", cuerpo=pagina("""<script>
const sonido = new Audio('/aviso.wav');
sonido.onended = () => informar({sonido: 'terminado', mudo: sonido.muted});
sonido.play().then(() => informar({reproduciendo: true}),
                   (error) => informar({sonido: error.name}));
</script>"""))
            e.servidor.redireccion("/otra", "https://velmor.app/sonido")
            velmor = arrancar(e, PAGINA_CON_RECHAZO)
            self.assertEqual(informe(e, "insignia"), "function")
            self.assertEqual(informe(e, "rechazo"), "TypeError")
            # A frame inside the page does not get the API, even of the same origin.
            self.assertEqual(informe(e, "marco"), "undefined")
            ventana = e.ventana("Velmor", pid=velmor.pid)
            pulsar(e, "i")
            informe(e, "insignia_puesta")
            pulsar(e, "j")
            informe(e, "insignia_borrada")
            entrada = f"application://{identificador(e)}.desktop"
            velmor_e2e.esperar_hasta(lambda: len(bus.insignias()) >= 2, que="dos señales")
            self.assertEqual(bus.insignias()[:2], [
                (entrada, {"count": 3, "count-visible": True}),
                (entrada, {"count": 0, "count-visible": False}),
            ])

            pulsar(e, "i")
            velmor_e2e.esperar_hasta(lambda: len(bus.insignias()) >= 3, que="la tercera señal")

            # The sound of a new message plays without a click, with its sound (a new document,
            # which no user action has touched).
            marca = len(e.servidor.informes())
            ventana.clic(400, 500)  # to /otra, which the stand-in sends on to /sonido
            self.assertEqual(informe(e, "sonido", desde=marca), "terminado")

            # A count still shown is cleared when the program ends.
            ventana.pedir_cierre()
            self.assertEqual(velmor.esperar_salida(), 0)
            velmor_e2e.esperar_hasta(lambda: len(bus.insignias()) >= 4, que="la señal final")
            self.assertEqual(bus.insignias()[3], (entrada, {"count": 0, "count-visible": False}))


@velmor_e2e.solo_x11
class LaPregunta(unittest.TestCase):
    def test_se_lee_su_pregunta_y_se_cierra_con_la_pagina_que_pregunto(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            e.servidor.ruta("/otra", cuerpo=PAGINA)
            velmor = arrancar(e, PAGINA.replace("'/otra'; };", "'/otra?irse'; };", 1))
            informe(e, "carga")
            ventana = e.ventana("Velmor", pid=velmor.pid)
            ventana.clic(400, 100)
            pregunta = e.ventana(TITULO_DE_LA_PREGUNTA)
            arbol = accesibilidad.esperar_arbol(
                e, velmor.pid, lambda a: a.buscar(nombre=TITULO_DE_LA_PREGUNTA),
                que="la pregunta en el bus de accesibilidad")
            dialogo = arbol.buscar(nombre=TITULO_DE_LA_PREGUNTA)
            self.assertEqual(dialogo.rol, "dialog", arbol.texto())
            self.assertIn("quiere avisarte de mensajes y citas", dialogo.descripcion)
            self.assertIn("configuración del sistema", dialogo.descripcion)
            self.assertEqual([b.nombre for b in dialogo.todos(rol="push button")],
                             ["No permitir", "Permitir"])

            # Escape answers nothing: refused this time, kept nowhere, and the next click asks
            # again. (The engine keeps the refusal in Notification.permission for the rest of
            # its web process; it still passes on every request a user action makes.)
            marca = len(e.servidor.informes())
            contestar(e, "Escape")
            self.assertEqual(informe(e, "permiso", desde=marca), "denied")
            self.assertEqual(respuesta_guardada(e), (None, None))
            ventana.clic(400, 100)
            contestar(e, "Escape")

            # The page goes while its question is open: the question goes with it, and the
            # new page asks again.
            marca = len(e.servidor.informes())
            ventana.clic(400, 500)  # to /otra?irse
            informe(e, "carga", desde=marca)
            marca = len(e.servidor.informes())
            ventana.clic(400, 100)
            pregunta = e.ventana(TITULO_DE_LA_PREGUNTA)
            informe(e, "carga", desde=marca)  # /otra, which it left for
            velmor_e2e.esperar_hasta(lambda: not pregunta.existe(),
                                     que="que la pregunta se vaya con su página")

            # So does a page whose web process dies; the page comes back and asks again.
            ventana.clic(400, 100)
            pregunta = e.ventana(TITULO_DE_LA_PREGUNTA)
            marca = len(e.servidor.informes())
            web = procesos_web_asentados(velmor)
            self.assertTrue(web, "ningún WebKitWebProcess bajo el programa")
            for pid in web:
                os.kill(pid, signal.SIGKILL)
            velmor_e2e.esperar_hasta(lambda: not pregunta.existe(),
                                     que="que la pregunta se vaya con su proceso")
            informe(e, "carga", desde=marca)
            marca = len(e.servidor.informes())
            ventana.clic(400, 100)
            contestar(e, "alt+p")
            self.assertEqual(informe(e, "permiso", desde=marca), "granted")
            self.assertEqual(respuesta_guardada(e), ("permitido\n", 0o600))

    def test_la_ventana_se_cierra_y_el_programa_sale_con_la_pregunta_abierta(self):
        for como in ("ctrl+q", "ctrl+w", "cerrar"):
            with self.subTest(como), velmor_e2e.Escenario(self.id() + "-" + como,
                                                          gestor_de_ventanas=True) as e:
                velmor = arrancar(e)
                informe(e, "carga")
                ventana = e.ventana("Velmor", pid=velmor.pid)
                ventana.clic(400, 100)
                pregunta = e.ventana(TITULO_DE_LA_PREGUNTA)
                if como == "cerrar":
                    ventana.pedir_cierre()
                else:
                    velmor_e2e.esperar_hasta(
                        lambda: e.pantalla.xprop("-root", "_NET_ACTIVE_WINDOW")
                        .endswith(f"0x{pregunta.id:x}\n"), que="que la pregunta tenga el teclado")
                    pulsar(e, como)
                self.assertEqual(velmor.esperar_salida(), 0)
