"""The desktop bridge with the real WebKitGTK: who may call what, and what comes back.

The program under test is velmor_de_prueba (VELMOR_DE_PRUEBA): the real start-up serving the
pages of paginas/ through the real private-scheme handler. paginas/index.html asks the
stand-in at https://velmor.app/escenario which page to go to; the pages call the bridge through
window.__velmor_invocar and report what they got to https://velmor.app/informe.
"""

import base64
import os
import time
import unittest

import velmor_e2e

velmor_e2e.entrar()

NO_PERMITIDO = "Command {} not allowed by ACL"

# A page of the web application's host: everything it calls is refused, however it asks.
PAGINA_REMOTA = velmor_e2e.GUION_DE_INFORME + """
<script>
function desenlace(p) {
  return Promise.resolve(p).then((v) => ({ok: true, valor: v === undefined ? null : v}),
                                 (e) => ({ok: false, error: String(e && e.message)}));
}
function llamar(c, a) { return desenlace(window.__velmor_invocar(c, a)); }
(async () => {
  const r = {};
  r.entrada = typeof window.__velmor_invocar;
  r.manejadores = typeof window.webkit;
  r.version = await llamar('plugin:app|version', {});
  r.abrir = await llamar('plugin:opener|open_url', {url: 'https://other.example/'});
  r.bandeja = await llamar('plugin:tray|new', {});
  r.canal = await llamar('plugin:__canal|fetch', {id: 1});
  r.con_nul = await llamar('plugin:app|version\\u0000 and more', {});
  r.imprimir = await desenlace(window.print());
  // Large calls are refused by their name alone: what follows it is never read, so a text
  // that breaks off after the name gets the same answer as a well-formed one.
  const relleno = 'x'.repeat(1000000);
  r.grande = await llamar('plugin:app|version', {relleno});
  r.grande_roto = await new Promise((resolver) => {
    addEventListener('velmor:respuesta', (e) => resolver(JSON.parse(e.detail)), {once: true});
    dispatchEvent(new CustomEvent('velmor:llamada', {detail:
      '{"id":700002,"cmd":"plugin:app|version","args":{"relleno":' + relleno}));
  });
  // The call's text claims the private origin; the frame it comes from decides.
  r.falsificada = await new Promise((resolver) => {
    addEventListener('velmor:respuesta', (e) => resolver(JSON.parse(e.detail)), {once: true});
    dispatchEvent(new CustomEvent('velmor:llamada', {detail: JSON.stringify(
      {id: 700001, cmd: 'plugin:app|version', args: {}, origen: 'velmor://localhost',
       direccion: 'velmor://localhost/index.html', principal: true})}));
  });
  informar({pagina: 'remota', resultados: r});
})();
</script>
<iframe src="velmor://localhost/puente_hijo.html#en_remota"></iframe>
"""


# A page of the web application's host that floods the bridge with what passes the check from
# any origin, the channel command, with a megabyte of numbers or text in each call, and with
# names of a megabyte; it reports before it starts and once every call has been answered.
PAGINA_DE_INUNDACION = velmor_e2e.GUION_DE_INFORME + """
<script>
(async () => {
  const MIB = 1024 * 1024 - 200;
  const numeros = [];
  for (let largo = 0; largo < MIB; largo += 6) numeros.push(10000 + numeros.length % 90000);
  const texto = 'x'.repeat(MIB);
  const llamadas = [];
  const llamar = (c, a) => llamadas.push(window.__velmor_invocar(c, a).then(
      (v) => 'ok', (e) => String(e && e.message).slice(0, 120)));
  await informar({inundacion: 'empieza'});
  for (let i = 0; i < 300; i++) llamar('plugin:__canal|fetch', {id: 1, relleno: numeros});
  for (let i = 0; i < 100; i++) llamar('plugin:__canal|fetch', {id: 1, relleno: texto});
  for (let i = 0; i < 100; i++) llamar('plugin:app|' + texto, {});
  const respuestas = await Promise.all(llamadas);
  await informar({inundacion: 'fin', respuestas: [respuestas[0], respuestas[300], respuestas[400]],
                  distintas: new Set(respuestas).size});
})();
</script>
"""

# How long the window may take to answer one ping while it is flooded: seconds, so that a busy
# machine never fails the test, while a main loop that the flood blocks for many seconds
# always does. The stall itself is measured by the bridge's benchmark.
PLAZO_DEL_PING = 5.0


def arrancar_en(e, pagina):
    """Starts the test program and sends its first page to `pagina`."""
    return e.arrancar_de_prueba(pagina)


def informe_de(e, pagina, modo=None, tiempo=60):
    return e.servidor.esperar_informe(
        lambda d: isinstance(d, dict) and d.get("pagina") == pagina
        and (modo is None or d.get("modo") == modo) and "resultados" in d,
        tiempo=tiempo)["resultados"]


class PaginaLocal(unittest.TestCase):
    """One run of paginas/puente_local.html: the launch page's origin, the window `main`."""

    @classmethod
    def setUpClass(cls):
        cls._e = velmor_e2e.Escenario(cls.__name__)
        e = cls._e.__enter__()
        try:
            arrancar_en(e, "puente_local.html")
            cls.r = informe_de(e, "local")
            cls.ventana = e.ventana("Velmor") if e.x11 else None
            cls.urls = e.grabador.urls_en_calma()
            cls.entorno = e.entorno()
        except BaseException:
            cls._e.__exit__(None, None, None)
            raise

    @classmethod
    def tearDownClass(cls):
        cls._e.__exit__(None, None, None)

    def assertValor(self, clave, esperado):
        self.assertEqual(self.r[clave], {"ok": True, "valor": esperado}, clave)

    def assertRechazo(self, clave, mensaje):
        self.assertEqual(self.r[clave], {"ok": False, "error": mensaje}, clave)

    def assertRechazoQueDice(self, clave, trozo):
        resultado = self.r[clave]
        self.assertFalse(resultado["ok"], (clave, resultado))
        self.assertIn(trozo, resultado["error"], clave)

    def test_la_identidad_de_la_aplicacion(self):
        self.assertValor("version", "1.0.0")
        self.assertValor("nombre", "Velmor")
        self.assertValor("version_del_shell", "1.0.0")
        self.assertValor("identificador", "app.velmor.escritorio")
        self.assertValor("tipo_de_paquete", None)  # run from the build tree, not the package
        self.assertValor("varias_ventanas", False)
        self.assertRechazoQueDice("oyente_de_app", "not available on this desktop")

    def test_lo_que_la_tabla_no_concede_se_rechaza_con_el_mensaje_exacto(self):
        self.assertRechazo("poner_titulo", NO_PERMITIDO.format("plugin:window|set_title"))
        self.assertValor("titulo", "Velmor")
        if self.ventana is not None:
            self.assertEqual(self.ventana.titulo(), "Velmor")
        self.assertRechazo("abrir", NO_PERMITIDO.format("plugin:opener|open_url"))
        self.assertEqual(self.urls, [])
        self.assertRechazo("bandeja", "plugin tray not found")
        self.assertRechazo("inventado", NO_PERMITIDO.format("plugin:foo|bar"))
        self.assertRechazo("sin_prefijo", "Command app|version not found")
        self.assertRechazo("sin_nombre", "Command  not found")
        self.assertRechazo("nombre_largo",
                           NO_PERMITIDO.format("plugin:app|" + "v" * 53 + "\u2026"))
        self.assertRechazo("nombre_largo_sin_prefijo", "Command " + "ñ" * 32 + "\u2026 not found")
        self.assertRechazo("imprimir", NO_PERMITIDO.format("plugin:webview|print"))
        # The channel command passes the check and reaches its facility.
        self.assertRechazo("canal", "channel 3 has no data: nothing is streamed to pages")

    @velmor_e2e.solo_x11  # positions and the outer size as an X client reads them
    def test_ventana_y_vista_web_miden_lo_mismo_que_la_pagina_y_la_pantalla(self):
        p = self.r["pagina"]
        escala = self.r["escala"]["valor"]
        self.assertEqual(escala, p["escala"])
        interior = self.r["tamano_interior"]["valor"]
        self.assertEqual(interior, {"width": p["ancho"] * escala, "height": p["alto"] * escala})
        self.assertEqual(self.r["tamano_de_la_vista"]["valor"], interior)
        # No window manager: the window is exactly what GTK draws, menu bar included.
        exterior = self.r["tamano_exterior"]["valor"]
        vista = self.r["posicion_de_la_vista"]["valor"]
        self.assertEqual(vista["x"], 0)
        self.assertEqual(exterior, {"width": interior["width"],
                                    "height": interior["height"] + vista["y"]})
        geometria = self.ventana.geometria()
        self.assertEqual(tuple(geometria.tamano), (exterior["width"], exterior["height"]))
        afuera = self.r["posicion_exterior"]["valor"]
        self.assertEqual((afuera["x"], afuera["y"]), (geometria.x, geometria.y))
        self.assertEqual(self.r["posicion_interior"]["valor"],
                         {"x": afuera["x"], "y": afuera["y"] + vista["y"]})
        self.assertValor("ventanas", ["main"])
        self.assertValor("vistas", [{"label": "main", "windowLabel": "main"}])
        self.assertRechazo("otra_ventana", "there is no window labelled `otra`")
        self.assertRechazoQueDice("etiqueta_mala", "invalid argument `label` of "
                                                   "plugin:window|title")
        monitores = self.r["monitores"]["valor"]
        self.assertEqual(len(monitores), 1)
        self.assertEqual(monitores[0]["size"], {"width": 1600, "height": 1000})
        self.assertRechazoQueDice("actividad", "not available on this desktop")
        self.assertRechazoQueDice("herramientas", "no developer tools")

    def test_sin_gestor_de_ventanas_la_ventana_dice_la_verdad(self):
        self.assertValor("visible", True)
        if velmor_e2e.pantalla_wayland():
            # A Wayland compositor manages every window: weston maximises and minimises.
            self.assertValor("maximizable", True)
            self.assertValor("minimizable", True)
            self.assertValor("maximizar", None)
            return
        self.assertValor("maximizable", False)
        self.assertValor("minimizable", False)
        self.assertValor("visible", True)
        self.assertRechazoQueDice("maximizar", "no window manager")
        self.assertValor("maximizada", False)

    def test_rutas(self):
        self.assertValor("unir", "/a/c")
        self.assertRechazoQueDice("unir_mal", "every element must be a string")
        datos = os.path.join(self.entorno["XDG_DATA_HOME"], "app.velmor.escritorio", "y")
        self.assertValor("datos", datos)
        self.assertRechazoQueDice("carpeta_desconocida", 'unknown folder "nada"')
        self.assertRechazoQueDice("recursos", "its files are compiled into the program")
        self.assertRechazoQueDice("programa", "bundles no external programs")
        # The scenario's user has no user-dirs.dirs: there is no desktop folder, and no guess.
        self.assertRechazoQueDice("escritorio", "desktop folder is not set up")

    def test_imagenes_y_recursos(self):
        rid = self.r["imagen"]["valor"]
        self.assertIsInstance(rid, int)
        self.assertValor("imagen_tamano", {"width": 2, "height": 1})
        self.assertValor("imagen_rgba",
                         base64.b64encode(bytes([255, 0, 0, 255, 0, 255, 0, 128])).decode())
        self.assertValor("imagen_base64", "AQIDBA==")
        self.assertRechazoQueDice("imagen_base64_mala", "base64 text was expected")
        self.assertEqual(self.r["grandes"], [True] * 4)
        presupuesto = "more than its budget of 268435456 bytes (268435456 in use)"
        self.assertRechazoQueDice("sin_sitio", presupuesto)
        self.assertRechazoQueDice("sin_sitio_png", presupuesto)
        self.assertRechazoQueDice("sin_sitio_con_icono", presupuesto)
        self.assertValor("con_sitio", {"width": 1, "height": 1})
        self.assertRechazoQueDice("imagen_corta", "8 bytes were expected, not 3")
        self.assertValor("cerrar", None)
        self.assertRechazo("imagen_cerrada", f"there is no image {rid}")
        self.assertTrue(self.r["png"]["ok"], self.r["png"])
        self.assertValor("png_tamano", {"width": 3, "height": 2})
        self.assertRechazo("no_imagen", "only PNG and JPEG images are read")

    def test_un_evento_emitido_llega_al_documento_que_escucha(self):
        id_ = self.r["escuchar"]["valor"]
        self.assertIsInstance(id_, int)
        self.assertValor("emitir", None)
        self.assertValor("evento", {"event": "prueba/uno", "id": id_, "handler": 9,
                                    "payload": {"x": [1, "dos"]}})
        self.assertRechazoQueDice("evento_malo", "invalid argument `event`")

    def test_menus(self):
        menu, item = self.r["menu"]["valor"], self.r["menu_item"]["valor"]
        self.assertEqual(item[1], "hola")
        self.assertValor("menu_anadir", None)
        self.assertValor("menu_items", [[item[0], "MenuItem"]])
        self.assertValor("menu_get", [item[0], "MenuItem"])
        self.assertValor("menu_texto", "Hola")
        self.assertRechazo("menu_en_si_mismo", f"menu {menu[0]} cannot be an item of another menu")
        self.assertRechazoQueDice("menu_atajo_malo", '"Ctrl+Nada+K" is not an accelerator')
        self.assertRechazoQueDice("menu_servicios", "macOS application menu")
        self.assertRechazoQueDice("menu_nsapp", "only macOS")
        # A predefined item is labelled as the default menu labels it, markers removed.
        self.assertValor("menu_copiar", "Copy")

    def test_lo_malformado_se_rechaza_y_la_pagina_sigue(self):
        self.assertRechazo("cmd_numero", "the call names no command: `cmd` must be a string")
        self.assertRechazo("args_numero", "`args` must be a JSON object")
        self.assertRechazoQueDice("args_ciclicos", "the call cannot be sent")
        self.assertRechazo("grande", "the call is larger than 1048576 bytes")
        roto = self.r["a_mano_roto"]
        self.assertFalse(roto.get("ok"), roto)
        self.assertTrue(roto["error"].startswith("the call is not valid JSON"), roto)
        hondo = self.r["a_mano_hondo"]
        self.assertFalse(hondo.get("ok"), hondo)
        self.assertIn("nests deeper than 64 levels", hondo["error"])
        self.assertEqual(self.r["a_mano_suelto"],
                         {"id": 900004, "ok": False, "error": "the call is not valid JSON: it "
                          "holds a lone surrogate U+D800 at character 51"})
        # A detail that is not text is not a call: nothing answers it.
        self.assertEqual(self.r["a_mano_objeto"], {"id": 900003, "sin_respuesta": True})
        self.assertRechazoQueDice("respuesta_ilegible", "the answer cannot be read")
        self.assertValor("despues", "1.0.0")


class Marcos(unittest.TestCase):
    def test_cada_marco_se_clasifica_por_su_propio_origen(self):
        with velmor_e2e.Escenario(self.id()) as e:
            arrancar_en(e, "puente_marcos.html")
            padre = informe_de(e, "marcos")
            mismo = informe_de(e, "hijo", "mismo")
            aislado = informe_de(e, "hijo", "aislado")
            version = NO_PERMITIDO.format("plugin:app|version")

            self.assertEqual(padre["propia"], {"ok": True, "valor": "1.0.0"})
            self.assertEqual(mismo["version"], {"ok": True, "valor": "1.0.0"})
            # about:blank of the page's own making: same origin, but not at the private origin.
            self.assertEqual(padre["en_blanco_entrada"], "function")
            self.assertEqual(padre["en_blanco"], {"ok": False, "error": version})
            self.assertEqual(padre["srcdoc_direccion"], "about:srcdoc")
            self.assertEqual(padre["srcdoc"], {"ok": False, "error": version})
            # A sandboxed frame of a private page has an opaque origin: remote.
            self.assertEqual(aislado["version"], {"ok": False, "error": version})
            self.assertEqual(aislado["falsificada"],
                             {"id": 800001, "ok": False, "error": version})
            self.assertEqual(aislado["entrada_propia"],
                             {"id": 800002, "ok": False, "error": version})
            for r in (mismo, aislado):
                self.assertEqual(r["manejadores"], "undefined")

            # window.print of a sub-frame is WebKit's own, and the shell prints nothing.
            self.assertEqual(mismo["imprimio"], "volvio")
            if e.wayland:
                return
            velmor_e2e.esperar_hasta(lambda: len(e.ventanas_visibles()) == 1,
                                     que="una sola ventana")
            self.assertEqual([v.titulo() for v in e.ventanas_visibles()], ["Velmor"])


class PaginaRemota(unittest.TestCase):
    def test_una_pagina_de_la_aplicacion_no_puede_llamar_nada(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/remota", cuerpo=PAGINA_REMOTA)
            arrancar_en(e, velmor_e2e.DIRECCION_DE_LA_APLICACION + "remota")
            r = informe_de(e, "remota")
            hijo = informe_de(e, "hijo", "en_remota")

            self.assertEqual(r["entrada"], "function")
            self.assertEqual(r["manejadores"], "undefined")
            for clave, nombre in (("version", "plugin:app|version"),
                                  ("abrir", "plugin:opener|open_url"),
                                  ("bandeja", "plugin:tray|new"),
                                  ("imprimir", "plugin:webview|print")):
                self.assertEqual(r[clave], {"ok": False, "error": NO_PERMITIDO.format(nombre)},
                                 clave)
            self.assertEqual(r["falsificada"],
                             {"id": 700001, "ok": False,
                              "error": NO_PERMITIDO.format("plugin:app|version")})
            self.assertEqual(r["canal"], {"ok": False, "error": "channel 1 has no data: "
                                                               "nothing is streamed to pages"})
            # The name is shown whole, U+0000 and all: the refusal is not cut there.
            self.assertEqual(r["con_nul"], {"ok": False, "error": NO_PERMITIDO.format(
                "plugin:app|version\u0000 and more")})
            version = {"ok": False, "error": NO_PERMITIDO.format("plugin:app|version")}
            self.assertEqual(r["grande"], version)
            self.assertEqual(r["grande_roto"], dict(version, id=700002))
            # A private page framed by the remote one is of the private origin, inside a window
            # that shows the web application: it can call nothing either.
            self.assertEqual(hijo["version"], version)
            self.assertEqual(e.grabador.urls_en_calma(), [])


class Inundacion(unittest.TestCase):
    @velmor_e2e.solo_x11  # the window manager's ping is an X client message
    def test_una_pagina_remota_que_inunda_el_puente_no_para_la_ventana(self):
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/inundacion", cuerpo=PAGINA_DE_INUNDACION)
            arrancar_en(e, velmor_e2e.DIRECCION_DE_LA_APLICACION + "inundacion")
            sondeo = e.ventana("Velmor").abrir_sondeo()
            try:
                self.assertIsNotNone(sondeo.ping(velmor_e2e.plazo(30)), "no answer at all")
                e.servidor.esperar_informe(lambda d: d.get("inundacion") == "empieza", tiempo=60)
                pings = 0
                limite = time.monotonic() + velmor_e2e.plazo(120)
                while True:
                    fin = [i.datos for i in e.servidor.informes()
                           if i.datos.get("inundacion") == "fin"]
                    if fin or time.monotonic() > limite:
                        break
                    espera = sondeo.ping(velmor_e2e.plazo(PLAZO_DEL_PING))
                    self.assertIsNotNone(espera, f"the window did not answer ping {pings + 1} "
                                         f"within {PLAZO_DEL_PING} s while flooded")
                    pings += 1
                    time.sleep(0.05)
                self.assertTrue(fin, "the flood was not answered")
            finally:
                sondeo.cerrar()
            tamano = "the call of plugin:__canal|fetch is larger than 1024 bytes"
            self.assertEqual(fin[0]["respuestas"][:2], [tamano, tamano])
            self.assertEqual(fin[0]["respuestas"][2],
                             NO_PERMITIDO.format("plugin:app|" + "x" * 53 + "\u2026"))
            self.assertEqual(fin[0]["distintas"], 2)


class ConGestorDeVentanas(unittest.TestCase):
    @velmor_e2e.solo_x11  # openbox, and xdotool to minimise
    def test_la_ventana_dice_lo_que_el_gestor_hace_con_ella(self):
        with velmor_e2e.Escenario(self.id(), gestor_de_ventanas=True) as e:
            arrancar_en(e, "puente_gestor.html")
            si, nada = {"ok": True, "valor": True}, {"ok": True, "valor": None}
            self.assertEqual(informe_de(e, "gestor", "antes"),
                             {"minimizable": si, "maximizable": si, "maximizar": nada,
                              "maximizada": True, "restaurar": nada, "restaurada": True,
                              "visible": si})
            v = e.ventana("Velmor")
            e.pantalla.ejecutar("xdotool", "windowminimize", str(v.id))
            self.assertEqual(informe_de(e, "gestor", "minimizada"),
                             {"minimizada": True, "visible": {"ok": True, "valor": False}})


class Cache(unittest.TestCase):
    def test_una_pagina_que_vuelve_de_la_cache_sabe_que_debe_rehacer_lo_suyo(self):
        with velmor_e2e.Escenario(self.id()) as e:
            arrancar_en(e, "puente_cache.html")
            version = {"ok": True, "valor": "1.0.0"}
            si = {"ok": True, "valor": True}
            ida = informe_de(e, "cache", "ida")
            self.assertEqual(ida, {"persistida": False, "version": version, "entregada": si})
            self.assertEqual(informe_de(e, "cache", "b"),
                             {"persistida": False, "version": version})
            informe = e.servidor.esperar_informe(
                lambda d: isinstance(d, dict) and d.get("modo") == "vuelta", tiempo=60)
            vuelta, imagen = informe["resultados"], informe["imagen"]
            # Told, through an event it listens to, that its subscription and image are gone;
            # and they are: never a silent "ok" for something that then does nothing.
            self.assertEqual(vuelta["persistida"], True)
            self.assertEqual(vuelta["version"], version)
            self.assertEqual(vuelta["olvido"], {"ok": True, "valor": {"reason": "page-cache"}})
            self.assertEqual(vuelta["entregada_sin_suscribir"],
                             {"ok": False, "error": "sin respuesta"})
            self.assertEqual(vuelta["imagen_vieja"],
                             {"ok": False, "error": f"there is no image {imagen}"})
            self.assertEqual(vuelta["entregada_de_nuevo"], si)


class Atajos(unittest.TestCase):
    def test_un_elemento_fuera_de_todo_menu_no_deja_atajo_ni_accion(self):
        with velmor_e2e.Escenario(self.id()) as e:
            arrancar_en(e, "puente_atajos.html")
            r = informe_de(e, "atajos")
            ids = r["ids"]
            accion = {k: f"velmor-menu.e{v}" for k, v in ids.items()}
            todas = [accion["conAtajo"], accion["sinAtajo"], accion["hondo"]]
            self.assertEqual(r["mostrado"], {"ok": True, "valor": None})
            self.assertEqual(r["al_mostrar"], {"atajos": 2, "acciones": todas})
            self.assertEqual(r["quitar"], {"ok": True, "valor": None})
            self.assertEqual(r["al_quitar"], {"atajos": 1, "acciones": todas[1:]})
            self.assertEqual(r["al_poner_de_nuevo"], {"atajos": 2, "acciones": todas})
            # Replaced in the window but still open as a resource: it could be shown again.
            self.assertEqual(r["al_reemplazar"]["atajos"], 2)
            self.assertEqual(r["cerrar"], {"ok": True, "valor": None})
            self.assertEqual(r["al_cerrar"], {"atajos": 0, "acciones": []})
            self.assertEqual(r["item_vivo"], {"ok": True, "valor": "Con atajo"})


class Cierre(unittest.TestCase):
    def test_una_pagina_que_escucha_el_cierre_lo_recibe_y_la_ventana_sigue(self):
        with velmor_e2e.Escenario(self.id()) as e:
            p = arrancar_en(e, "puente_cierre.html")
            escucha = e.servidor.esperar_informe(lambda d: "escucha" in d, tiempo=60)["escucha"]
            self.assertTrue(escucha["ok"], escucha)
            e.servidor.ruta("/despues", cuerpo="<!doctype html><title>despues</title>" +
                            velmor_e2e.GUION_DE_INFORME + "<script>informar({despues: 1})</script>")

            v = e.ventana("Velmor")
            v.pedir_cierre()
            evento = e.servidor.esperar_informe(lambda d: "evento" in d)["evento"]
            self.assertEqual(evento, {"event": "velmor://close-requested", "id": escucha["valor"],
                                      "handler": None, "payload": None})
            self.assertTrue(p.vivo())
            self.assertTrue(v.existe())

            # The page went on to another document; its subscription went with it.
            e.servidor.esperar_informe(lambda d: "despues" in d)
            v.pedir_cierre()
            self.assertEqual(p.esperar_salida(), 0)


if __name__ == "__main__":
    unittest.main()
