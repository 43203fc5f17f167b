"""Where the window's links go, with the real program: what stays inside the window, what is
handed to the desktop's default handler (the recorder) and exactly how, and what is stopped
without leaving at all.

The launch page takes the window to https://velmor.app/ by itself, so each scenario serves its
page there. The page acts by script (a click() on a link is a real link activation, the same
path a user's click takes), waits a moment after each step and reports what it sees. Every
report carries a token drawn once per document: when all the reports of a page carry the same
token and its address, the window never left that document, not even for a reload.
"""

import collections
import json
import unittest

import velmor_e2e

velmor_e2e.entrar()

from velmor_e2e import grabador  # noqa: E402  (after entering the namespace)

APLICACION = velmor_e2e.DIRECCION_DE_LA_APLICACION

# Time the page leaves after each step before it reports and goes on: a hand-off or a
# navigation that was wrongly let through has happened by then.
PAUSA_MS = 1000

# The reports of a page that runs PASOS, a list of [name, function] in its own script; a
# function may return a value, which the step's report carries as "dato".
GUION_DE_PASOS = """<script>
const documento = Math.random().toString(36).slice(2);
const esperar = (ms) => new Promise((hecho) => setTimeout(hecho, ms));
addEventListener("load", async () => {
  await informar({cargada: location.href, documento});
  for (const [paso, hacer] of PASOS) {
    const dato = hacer();
    await esperar(%d);
    await informar({paso, dato: dato === undefined ? null : dato, en: location.href, documento});
  }
  await informar({fin: true, en: location.href, documento});
});
</script>""" % PAUSA_MS


def pagina(cuerpo, pasos):
    return ("<!doctype html><html><head><meta charset=utf-8><title>app</title>" +
            velmor_e2e.GUION_DE_INFORME + "</head><body>" + cuerpo +
            "<script>const PASOS = [" + pasos + "];</script>" + GUION_DE_PASOS +
            "</body></html>")


def enlace(ident, href, extra=""):
    return f"<a id={ident} href={json.dumps(href)} {extra}>{ident}</a> "


class Navegacion(unittest.TestCase):
    def correr(self, e, cuerpo, pasos):
        """Serves the page, starts the program, and returns the page's reports once it has
        run every step, after checking that they all came from one document at the
        application's address that was loaded once."""
        e.servidor.ruta("/", cuerpo=pagina(cuerpo, pasos))
        e.arrancar_velmor()
        e.servidor.esperar_informe(lambda d: d.get("fin"), tiempo=90)
        informes = [i.datos for i in e.servidor.informes() if i.host == "velmor.app"]
        self.assertEqual({d["documento"] for d in informes}, {informes[0]["documento"]},
                         informes)
        self.assertEqual({d.get("en", d.get("cargada")) for d in informes}, {APLICACION},
                         informes)
        cargas = [p for p in e.servidor.peticiones(ruta="/", host="velmor.app") if
                  p.es_navegacion]
        self.assertEqual(len(cargas), 1, e.servidor.resumen())
        return {d["paso"]: d["dato"] for d in informes if "paso" in d}

    def assertEntregadas(self, e, esperadas):
        """The recorder got exactly these URLs, each as many times as listed. Steps are a
        second apart, but the recorder is a process of its own, so the order of its lines is
        not relied upon."""
        urls = e.grabador.urls_en_calma()
        self.assertEqual(collections.Counter(urls), collections.Counter(esperadas), urls)
        self.assertTrue(all(len(l["argv"]) == 1 for l in e.grabador.lanzamientos()))

    def assertSinPeticiones(self, e, *hosts):
        vistas = [str(p) for p in e.servidor.peticiones() if p.host in hosts]
        self.assertEqual(vistas, [], e.servidor.resumen())

    def test_lo_de_fuera_en_el_marco_principal_sale_una_vez_y_la_ventana_se_queda(self):
        casos = [
            # (id, what the page does, the URL the default handler must get)
            ("enlace", enlace("enlace", "https://other.example/camino?q=1#trozo"),
             "enlace.click()", "https://other.example/camino?q=1#trozo"),
            ("guion", "", "location.href = 'https://www.other.example/por-guion'",
             "https://www.other.example/por-guion"),
            ("formulario", "<form id=formulario action='https://other.example/buscar'>"
             "<input name=q value='a b'></form>", "formulario.submit()",
             "https://other.example/buscar?q=a+b"),
            ("http", enlace("http", "http://velmor.app/plano"), "http.click()",
             "http://velmor.app/plano"),
            ("correo", enlace("correo", "mailto:alguien@example.com?subject=Hola"),
             "correo.click()", "mailto:alguien@example.com?subject=Hola"),
            ("telefono", enlace("telefono", "tel:+34600000000"), "telefono.click()",
             "tel:+34600000000"),
            # No application claims this scheme, so the hand-off fails: still cancelled,
            # nothing shown, the window stays.
            ("sin-manejador", enlace("sin_manejador", "zoommtg://zoom.us/join?confno=1"),
             "sin_manejador.click()", None),
        ]
        with velmor_e2e.Escenario(self.id()) as e:
            self.correr(e, "".join(c[1] for c in casos),
                        ",".join(f"['{c[0]}', () => {{ {c[2]}; }}]" for c in casos))
            self.assertEntregadas(e, [c[3] for c in casos if c[3]])
            self.assertSinPeticiones(e, "other.example", "www.other.example")
            # The handler printed on both of its streams: none of it reached the program's.
            self.assertEqual((e.velmor.salida(), e.velmor.errores()), ("", ""))
            # Each launch carried the display's start-up token, so a browser may come to the
            # front. (weston gives no activation token to clients.)
            if e.x11:
                self.assertEqual([l["argv"] for l in e.grabador.lanzamientos()
                                  if not l["fichas"].get("DESKTOP_STARTUP_ID")], [])
                self.assertEqual(len(e.ventanas_visibles()), 1)

    def test_file_y_los_enlaces_de_descarga_no_entregan_nada_ni_navegan(self):
        # A file: link is refused by WebKit itself before any hook hears of it; a script
        # opening a window on a file: address does reach the new-window hook, which must
        # not hand it out. A link with a download attribute is cancelled in the page, in
        # every frame: without that, the outside one would reach the navigation hook and be
        # handed out, and the inside one would start a download.
        marco = ("<!doctype html><meta charset=utf-8>" + velmor_e2e.GUION_DE_INFORME +
                 enlace("bajar", "https://other.example/del-marco.pdf", "download") +
                 "<script>addEventListener('load', () => { bajar.click(); setTimeout(() => "
                 "informar({marco: location.href}), %d); });</script>" % PAUSA_MS)
        cuerpo = (enlace("fichero", "file:///etc/hostname") +
                  enlace("fuera", "https://other.example/informe-anual.pdf", "download") +
                  enlace("dentro", "/descarga.bin", "download"))
        pasos = ("['fichero', () => { fichero.click(); }],"
                 "['abrir-fichero', () => window.open('file:///etc/group') === null],"
                 "['fuera', () => { fuera.click(); }],"
                 "['dentro', () => { dentro.click(); }],"
                 "['marco', () => { const f = document.createElement('iframe');"
                 " f.src = 'https://www.velmor.app/marco'; document.body.append(f); }]")
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/descarga.bin", cuerpo=b"\0" * 64, tipo="application/octet-stream")
            e.servidor.ruta("/marco", host="www.velmor.app", cuerpo=marco)
            datos = self.correr(e, cuerpo, pasos)
            self.assertIs(datos["abrir-fichero"], True)
            self.assertEqual(e.servidor.esperar_informe(lambda d: "marco" in d),
                             {"marco": "https://www.velmor.app/marco"})
            self.assertEntregadas(e, [])
            self.assertSinPeticiones(e, "other.example")
            self.assertEqual(e.servidor.peticiones(ruta="/descarga.bin"), [])

    def test_los_hosts_bajo_la_lista_permitida_se_quedan_dentro(self):
        # Each page reports where it is and follows its link to the next host.
        cadena = ["https://www.velmor.app/uno", "https://checkout.stripe.com/pago",
                  "https://proyecto.supabase.co/auth/v1/authorize"]
        with velmor_e2e.Escenario(self.id()) as e:
            for actual, siguiente in zip(cadena, cadena[1:] + [None]):
                host, ruta = actual[len("https://"):].split("/", 1)
                seguir = f"setTimeout(() => siguiente.click(), {PAUSA_MS});" if siguiente else ""
                e.servidor.ruta("/" + ruta, host=host, cuerpo=(
                    "<!doctype html><meta charset=utf-8>" + velmor_e2e.GUION_DE_INFORME +
                    enlace("siguiente", siguiente or "") +
                    "<script>addEventListener('load', () => informar({en: location.href})"
                    f".then(() => {{ {seguir} }}));</script>"))
            e.servidor.ruta("/", cuerpo=pagina(enlace("primero", cadena[0]),
                                               "['primero', () => { primero.click(); }]"))
            e.arrancar_velmor()
            e.servidor.esperar_informe(lambda d: d.get("en") == cadena[-1], tiempo=60)
            self.assertEqual([i.datos["en"] for i in e.servidor.informes() if "en" in i.datos
                              and "documento" not in i.datos], cadena)
            self.assertEntregadas(e, [])

    def test_un_marco_de_fuera_queda_vacio_y_sale_en_cada_intento(self):
        # The inside frame is the control: frames do load, so an empty outside frame means
        # its load was cancelled. An empty frame keeps its initial about:blank document,
        # which the page can still read; a loaded outside one it could not. The second
        # attempt comes two steps later: the same address met again within a moment goes out
        # once (programa/salidas.hpp).
        cuerpo = ("<iframe id=dentro src='https://www.velmor.app/marco'></iframe>"
                  "<iframe id=fuera src='https://other.example/marco'></iframe>"
                  "<script>const contenido = (f) => f.contentDocument ? "
                  "f.contentDocument.URL : 'de otro origen';</script>")
        pasos = ("['primero', () => contenido(fuera)],"
                 "['pausa', () => {}],"
                 "['otra-vez', () => { fuera.src = 'https://other.example/marco'; }],"
                 "['tras-otra-vez', () => contenido(fuera)],"
                 "['control', () => contenido(dentro)]")
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/marco", host="www.velmor.app",
                            cuerpo="<!doctype html><title>marco de dentro</title>")
            datos = self.correr(e, cuerpo, pasos)
            self.assertEqual(datos["primero"], "about:blank")
            self.assertEqual(datos["tras-otra-vez"], "about:blank")
            self.assertEqual(datos["control"], "de otro origen")
            self.assertEqual(len(e.servidor.peticiones(ruta="/marco", host="www.velmor.app")), 1)
            self.assertEntregadas(e, ["https://other.example/marco"] * 2)
            self.assertSinPeticiones(e, "other.example")

    def test_ninguna_peticion_de_ventana_nueva_abre_una_segunda_ventana(self):
        cuerpo = (enlace("blanco_dentro", "https://velmor.app/nueva?desde=enlace",
                         "target=_blank") +
                  enlace("blanco_fuera", "https://other.example/nueva", "target=_blank"))
        pasos = ("['blanco-dentro', () => { blanco_dentro.click(); }],"
                 "['blanco-fuera', () => { blanco_fuera.click(); }],"
                 "['abrir-sin-direccion', () => window.open() === null],"
                 "['abrir-dentro', () => window.open('https://velmor.app/abierta') === null]")
        # The recorder also claims about: here, so a window opened without an address would
        # show up if it were handed out.
        esquemas = grabador.ESQUEMAS_POR_DEFECTO + ("about",)
        with velmor_e2e.Escenario(self.id(), esquemas=esquemas) as e:
            datos = self.correr(e, cuerpo, pasos)
            self.assertEqual(datos, {"blanco-dentro": None, "blanco-fuera": None,
                                     "abrir-sin-direccion": True, "abrir-dentro": True})
            self.assertEntregadas(e, ["https://velmor.app/nueva?desde=enlace",
                                      "https://other.example/nueva",
                                      "https://velmor.app/abierta"])
            self.assertSinPeticiones(e, "other.example")
            self.assertEqual(e.servidor.peticiones(ruta="/nueva"), [])
            self.assertEqual(e.servidor.peticiones(ruta="/abierta"), [])
            if e.wayland:
                return
            ventanas = e.ventanas_visibles()
            self.assertEqual([v.titulo() for v in ventanas], ["Velmor"])
            self.assertEqual(ventanas[0].pid(), e.velmor.pid)

    def test_una_redireccion_hacia_fuera_se_corta_en_ese_paso(self):
        destino = "https://other.example/destino?de=velmor"
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.redireccion("/salto", "https://www.velmor.app/otro-salto")
            e.servidor.redireccion("/otro-salto", destino, estado=301, host="www.velmor.app")
            self.correr(e, enlace("salto", "/salto"), "['salto', () => { salto.click(); }]")
            self.assertEntregadas(e, [destino])
            self.assertEqual(len(e.servidor.peticiones(ruta="/salto", host="velmor.app")), 1)
            self.assertEqual(
                len(e.servidor.peticiones(ruta="/otro-salto", host="www.velmor.app")), 1)
            self.assertSinPeticiones(e, "other.example")


if __name__ == "__main__":
    unittest.main()
