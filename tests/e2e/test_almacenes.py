"""The user stays signed in, with the real program and the real WebKitGTK: every store the
engine keeps in the data folder is judged by what it is before the engine opens it. A damaged
one is moved aside (never deleted), the window says so once, and what the user does next is
kept again across a restart. A data folder on a full disk works in memory and says so, and
the page works.

The notices are read as a screen reader reads them, through the accessibility bus (under X11
and Wayland alike).
"""

import os
import signal
import sqlite3
import subprocess
import unittest

import velmor_e2e

velmor_e2e.entrar()

from velmor_e2e import accesibilidad  # noqa: E402

IDENTIFICADOR = "app.velmor.escritorio"
AVISO_REHECHO = ("Se han rehecho los datos guardados de Velmor porque estaban dañados: puede que "
                 "tengas que volver a iniciar sesión.")
AVISO_SIN_SITIO = ("El disco de este equipo está lleno: Velmor no puede guardar lo que hagas "
                   "hasta que liberes espacio.")
AVISO_EN_MEMORIA = ("Velmor no puede guardar nada en sus carpetas de este equipo: lo que hagas en "
                    "esta sesión no se conservará al cerrar.")

# The web application: signs the user in (a cookie) and keeps a note in local storage, and
# reports what it found of both from the last start.
PAGINA = ("<!doctype html><html><head><meta charset=utf-8><title>aplicación</title>" +
          velmor_e2e.GUION_DE_INFORME + "</head><body><script>"
          "const antes = localStorage.getItem('nota');"
          "localStorage.setItem('nota', 'guardada');"
          "informar({cargada: 1, nota: antes});"
          "</script></body></html>")
GALLETA = "sesion=abc123; Max-Age=86400; Path=/; Secure; HttpOnly"


def carpeta_de_datos(e):
    return os.path.join(e.entorno()["XDG_DATA_HOME"], IDENTIFICADOR)


def base_de_galletas(carpeta, filas=2000):
    """The engine's own cookie database, with a few thousand more cookies of other sites in
    it, as a user's grows; returns its bytes."""
    ruta = os.path.join(carpeta, "cookies.sqlite")
    base = sqlite3.connect(ruta)
    base.executemany("INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, "
                     "isSecure, isHttpOnly, sameSite) "
                     "VALUES (?, ?, 'otro.example', '/', 2000000000, 1700000000, 1, 1, 0)",
                     [(f"n{i}", os.urandom(30).hex()) for i in range(filas)])
    base.commit()
    base.close()
    with open(ruta, "rb") as f:
        return f.read()


def escribir(ruta, contenido):
    os.makedirs(os.path.dirname(ruta), exist_ok=True)
    with open(ruta, "wb") as f:
        f.write(contenido)


def cabecera_y_basura(carpeta):
    sana = base_de_galletas(carpeta)
    escribir(os.path.join(carpeta, "cookies.sqlite"), sana[:16] + os.urandom(len(sana) - 16))
    return "cookies.sqlite"


def cortada(carpeta):
    sana = base_de_galletas(carpeta)
    escribir(os.path.join(carpeta, "cookies.sqlite"), sana[:100])
    return "cookies.sqlite"


def primera_pagina_y_basura(carpeta):
    sana = base_de_galletas(carpeta)
    escribir(os.path.join(carpeta, "cookies.sqlite"), sana[:4096] + os.urandom(len(sana) - 4096))
    return "cookies.sqlite"


def una_galleta_ilegible(carpeta):
    # Every page sound, one row without the SameSite the cookie jar always writes: the engine's
    # network process ends on it each time it loads the cookies, and no page loads.
    base_de_galletas(carpeta)
    base = sqlite3.connect(os.path.join(carpeta, "cookies.sqlite"))
    base.execute("UPDATE moz_cookies SET sameSite = NULL WHERE name = 'n7'")
    base.commit()
    base.close()
    return "cookies.sqlite"


def carpeta_en_su_lugar(carpeta):
    os.remove(os.path.join(carpeta, "cookies.sqlite"))
    os.makedirs(os.path.join(carpeta, "cookies.sqlite", "dentro"))
    return "cookies.sqlite"


def sal_sobrescrita(carpeta):
    escribir(os.path.join(carpeta, "storage", "salt"), os.urandom(100))
    return os.path.join("storage", "salt")


DANOS = (cabecera_y_basura, cortada, primera_pagina_y_basura, una_galleta_ilegible,
         carpeta_en_su_lugar, sal_sobrescrita)


class Almacenes(unittest.TestCase):
    def avisos(self, e, proceso):
        """The notices the window shows, once the page has reported (they come with the web
        view, before its first load)."""
        arbol = accesibilidad.esperar_arbol(e, proceso.pid, lambda a: a.buscar(rol="frame"),
                                            que="la ventana en el bus de accesibilidad")
        return {n.nombre for n in arbol.todos(rol="label")} & {AVISO_REHECHO, AVISO_EN_MEMORIA,
                                                              AVISO_SIN_SITIO}

    def salir(self, e, proceso):
        # The session's Quit, to the program alone (its group holds the engine's processes):
        # the stores are closed properly.
        os.kill(proceso.pid, signal.SIGTERM)
        self.assertEqual(proceso.esperar_salida(), 0)

    def test_cada_almacen_danado_se_aparta_una_vez_y_lo_nuevo_se_conserva(self):
        for danar in DANOS:
            with self.subTest(danar.__name__), velmor_e2e.Escenario(
                    f"{self.id()}-{danar.__name__}") as e:
                self.danado_y_vuelta(e, danar)

    def danado_y_vuelta(self, e, danar):
        carpeta = carpeta_de_datos(e)
        os.makedirs(carpeta)
        # A signed-in user's folder, as the engine leaves it, then damaged.
        e.servidor.ruta("/", cuerpo=PAGINA, cabeceras=[("Set-Cookie", GALLETA)])
        sano = e.arrancar_velmor()
        self.assertIsNone(e.servidor.esperar_informe(lambda d: "cargada" in d)["nota"])
        self.salir(e, sano)
        danado = danar(carpeta)

        marca = len(e.servidor.informes())
        primera = e.arrancar_velmor()
        e.servidor.esperar_informe(lambda d: "cargada" in d, desde=marca)
        self.assertEqual(self.avisos(e, primera), {AVISO_REHECHO})
        self.assertEqual(sorted(n for n in os.listdir(os.path.dirname(
            os.path.join(carpeta, danado))) if ".danado" in n),
            [os.path.basename(danado) + ".danado"])
        self.salir(e, primera)

        # What was done after the damage is kept, and nothing more is moved or said.
        marca = len(e.servidor.informes())
        peticiones = e.servidor.marca()
        segunda = e.arrancar_velmor()
        carga = e.servidor.esperar_peticion(ruta="/", desde=peticiones,
                                            predicado=lambda p: p.es_navegacion)
        self.assertIn("sesion=abc123", carga.cabecera("Cookie", ""))
        informe = e.servidor.esperar_informe(lambda d: "cargada" in d, desde=marca)
        self.assertEqual(informe["nota"], "guardada")
        self.assertEqual(self.avisos(e, segunda), set())
        apartados = subprocess.run(["find", carpeta, "-name", "*.danado*", "-prune"],
                                   capture_output=True, text=True).stdout.split()
        self.assertEqual(apartados, [os.path.join(carpeta, danado) + ".danado"])
        self.salir(e, segunda)

    def test_una_carpeta_de_datos_en_un_disco_lleno_avisa_y_la_pagina_funciona(self):
        with velmor_e2e.Escenario(self.id()) as e:
            carpeta = carpeta_de_datos(e)
            os.makedirs(carpeta)
            # A small partition with 8 KiB left: a one-byte probe would still fit.
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", carpeta],
                           check=True)
            try:
                relleno = os.path.join(carpeta, "relleno")
                libre = os.statvfs(carpeta).f_bavail * os.statvfs(carpeta).f_frsize
                with open(relleno, "wb") as f:
                    f.write(b"\xa5" * (libre - 8 * 1024))
                e.servidor.ruta("/", cuerpo=PAGINA, cabeceras=[("Set-Cookie", GALLETA)])
                velmor = e.arrancar_velmor()
                informe = e.servidor.esperar_informe(lambda d: "cargada" in d)
                self.assertIsNone(informe["nota"])
                self.assertEqual(self.avisos(e, velmor), {AVISO_EN_MEMORIA})
                self.assertEqual(os.listdir(carpeta), ["relleno"])
                self.assertTrue(velmor.vivo())
                self.salir(e, velmor)
            finally:
                subprocess.run(["umount", "-l", carpeta], check=False)

    def test_el_disco_que_se_llena_con_la_ventana_abierta_se_dice_una_vez(self):
        with velmor_e2e.Escenario(self.id()) as e:
            carpeta = carpeta_de_datos(e)
            os.makedirs(carpeta)
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", carpeta],
                           check=True)
            try:
                # The application keeps signing the user in again, as a session's refresh does.
                vueltas = iter(range(1, 10000))
                e.servidor.ruta("/", cuerpo=PAGINA.replace("</body>", """<script>
setInterval(() => fetch('/renovar', {cache: 'no-store'}), 500);
</script></body>"""), cabeceras=[("Set-Cookie", GALLETA)])
                e.servidor.ruta("/renovar", manejador=lambda p: velmor_e2e.Respuesta(
                    cabeceras=[("Set-Cookie", f"renovada={next(vueltas)}; Max-Age=600; "
                                "Secure")]))
                velmor = e.arrancar_velmor()
                e.servidor.esperar_informe(lambda d: "cargada" in d)
                e.esperar_peticion(ruta="/renovar")
                self.assertEqual(self.avisos(e, velmor), set())
                # The disk fills up: 8 KiB left.
                libre = os.statvfs(carpeta).f_bavail * os.statvfs(carpeta).f_frsize
                with open(os.path.join(carpeta, "relleno"), "wb") as f:
                    f.write(b"\xa5" * (libre - 8 * 1024))
                accesibilidad.esperar_arbol(
                    e, velmor.pid,
                    lambda a: a.buscar(rol="label", nombre=AVISO_SIN_SITIO) is not None,
                    que="el aviso del disco lleno")
                # Once, however many sign-ins follow.
                marca = e.servidor.marca()
                e.esperar_peticion(ruta="/renovar", desde=marca + 4)
                arbol = accesibilidad.arbol(e, velmor.pid)
                self.assertEqual(len(arbol.todos(rol="label", condicion=lambda n: n.nombre ==
                                                 AVISO_SIN_SITIO)), 1)
                self.assertTrue(velmor.vivo())
                self.salir(e, velmor)
            finally:
                subprocess.run(["umount", "-l", carpeta], check=False)


if __name__ == "__main__":
    unittest.main()
