"""What the window does with a page's links costs the page nothing of its own, and no page can
flood the desktop with them: the real program, the real WebKitGTK, the recorder in place of the
desktop's handlers.

A link with a download attribute downloads nothing and hands nothing out, while every listener
the page put on it hears each click, as in a browser, and the page's built-ins stay the
engine's. The addresses that scripts hand to the desktop are bounded (programa/salidas.hpp),
while the user's own click on a link still goes out at once.
"""

import math
import os
import unittest

import velmor_e2e

velmor_e2e.entrar()

# programa/salidas.hpp: three in a row, then one a second.
SALIDAS_SEGUIDAS = 3
INTERVALO_ENTRE_SALIDAS = 1.0


def pagina(cuerpo):
    return ("<!doctype html><html><head><meta charset=utf-8><title>aplicación</title>" +
            velmor_e2e.GUION_DE_INFORME + "</head><body style='margin:0'>" + cuerpo +
            "</body></html>")


# Every way a page's script clicks a download link, in the document and outside it, to this
# origin, to another one, to data it made itself; each listener counts what it heard. The same
# script runs in the main frame and in a frame of the page.
CLICS_DE_DESCARGA = """
<a id=enlace download href="/fichero.bin" style="display:block;height:200px">descarga</a>
<a id=ajeno download href="https://other.example/ajeno.pdf">ajeno</a>
<script>
const oidos = {enlace: 0, ajeno: 0, documento: 0, sueltos: 0};
enlace.addEventListener('click', () => oidos.enlace++);
ajeno.addEventListener('click', () => oidos.ajeno++);
// Delegated to the document, as frameworks do.
document.addEventListener('click', (e) => {
  if (e.target.closest && e.target.closest('a[download]'))
    oidos.documento++;
});
function hacer_clics() {
  const resultados = [];
  for (const a of [enlace, ajeno]) {
    a.click();
    resultados.push(a.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true})));
  }
  const hechos = URL.createObjectURL(new Blob(['hecho en la página']));
  for (const href of ['/suelto.bin', 'data:application/octet-stream,abc', hechos]) {
    const a = document.createElement('a');
    a.href = href;
    a.download = 'suelto.bin';
    a.addEventListener('click', () => oidos.sueltos++);
    a.click();
    a.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true}));
  }
  const nativa = (f) => Function.prototype.toString.call(f).includes('[native code]');
  return {
    resultados,
    nativas: [HTMLElement.prototype.click, EventTarget.prototype.dispatchEvent,
              HTMLAnchorElement.prototype.click].every(nativa) &&
             Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'click').value ===
             HTMLElement.prototype.click,
  };
}
</script>"""


class EnlacesDeDescarga(unittest.TestCase):
    def test_los_oyentes_de_la_pagina_oyen_cada_clic_y_nada_se_descarga_ni_sale(self):
        principal = CLICS_DE_DESCARGA + """<iframe id=marco src="/marco"></iframe><script>
addEventListener('load', () => {
  const hechos = hacer_clics();
  setTimeout(() => informar({principal: {oidos, ...hechos}}), 1500);
});
document.addEventListener('click', (e) => {
  if (e.isTrusted)
    setTimeout(() => informar({del_usuario: oidos}), 0);
});
</script>"""
        marco = CLICS_DE_DESCARGA + """<script>
addEventListener('load', () => {
  const hechos = hacer_clics();
  setTimeout(() => informar({marco: {oidos, ...hechos}}), 1500);
});
</script>"""
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=pagina(principal))
            e.servidor.ruta("/marco", cuerpo=pagina(marco))
            for ruta in ("/fichero.bin", "/suelto.bin"):
                e.servidor.ruta(ruta, cuerpo=b"\0datos" * 64, tipo="application/octet-stream",
                                cabeceras=[("Content-Disposition", "attachment")])
            velmor = e.arrancar_velmor()
            esperados = {"oidos": {"enlace": 2, "ajeno": 2, "documento": 4, "sueltos": 6},
                         # The default action was cancelled, as a listener's preventDefault
                         # would cancel it: dispatchEvent says so.
                         "resultados": [False, False], "nativas": True}
            for donde in ("principal", "marco"):
                self.assertEqual(e.servidor.esperar_informe(lambda d: donde in d)[donde],
                                 esperados, donde)

            # The user's own click on the link: the page hears it, and nothing more happens.
            if e.x11:
                e.ventana("Velmor", pid=velmor.pid).clic(200, 100)
                self.assertEqual(
                    e.servidor.esperar_informe(lambda d: "del_usuario" in d)["del_usuario"],
                    {"enlace": 3, "ajeno": 2, "documento": 5, "sueltos": 6})
            self.assertEqual(e.grabador.urls_en_calma(), [])
            # A link in the document is stopped before anything is asked for. One outside it
            # becomes a download that is cancelled as it starts, which may be after its request
            # left: as much as the page's own fetch of it would give, and never a file.
            self.assertEqual([str(p) for p in e.servidor.peticiones()
                              if p.camino == "/fichero.bin" or p.host == "other.example"], [])
            guardados = [os.path.join(carpeta, f)
                         for carpeta, _, ficheros in os.walk(e.grabador.casa)
                         for f in ficheros
                         if "suelto" in f or "fichero" in f or f.endswith(".wkdownload")]
            self.assertEqual(guardados, [])


# A page that floods the desktop on its own for as long as it takes to open ten thousand
# windows, in slices so that the user's click gets through: new windows, links aimed at one,
# changes of its location, and one address over and over. It reports when it starts and how
# long it ran.
INUNDACION = """
<a id=fuera href="https://other.example/del-usuario" style="display:block;height:200px">fuera</a>
<script>
addEventListener('load', async () => {
  await informar({empieza: true});
  const inicio = performance.now();
  const enlace = document.createElement('a');
  enlace.target = '_blank';
  document.body.append(enlace);
  for (let i = 0; i < 10000; i += 200) {
    window.open('https://other.example/misma');
    for (let j = i; j < i + 200; j++)
      window.open('https://other.example/ventana/' + j);
    enlace.href = 'https://other.example/enlace/' + i;
    enlace.click();
    location.href = 'https://other.example/sitio/' + i;
    await new Promise((hecho) => setTimeout(hecho, 0));
  }
  informar({segundos: (performance.now() - inicio) / 1000});
});
</script>"""


class Salidas(unittest.TestCase):
    @velmor_e2e.solo_x11
    def test_una_inundacion_entrega_solo_lo_acotado_y_el_clic_del_usuario_sale(self):
        usuario = "https://other.example/del-usuario"
        with velmor_e2e.Escenario(self.id()) as e:
            e.servidor.ruta("/", cuerpo=pagina(INUNDACION))
            velmor = e.arrancar_velmor()
            e.servidor.esperar_informe(lambda d: d.get("empieza"))
            # The user clicks the link while the page floods: it goes out at once, not after
            # the flood nor in place of one of its addresses.
            e.ventana("Velmor", pid=velmor.pid).clic(200, 100)
            velmor_e2e.esperar_hasta(lambda: usuario in e.grabador.urls(), 30,
                                     que="la dirección del clic en el grabador")
            segundos = e.servidor.esperar_informe(lambda d: "segundos" in d, tiempo=300)
            urls = e.grabador.urls_en_calma()
            self.assertEqual(urls.count(usuario), 1, urls)
            de_la_pagina = [u for u in urls if u != usuario]
            self.assertLessEqual(de_la_pagina.count("https://other.example/misma"), 1, urls)
            # A few, then about one a second while it lasted (one more for where the
            # seconds fall), and each handed to a handler of its own, never more.
            self.assertGreaterEqual(len(de_la_pagina), SALIDAS_SEGUIDAS, urls)
            self.assertLessEqual(len(de_la_pagina), SALIDAS_SEGUIDAS + 1 + math.ceil(
                segundos["segundos"] / INTERVALO_ENTRE_SALIDAS), urls)
            self.assertEqual(len(e.grabador.lanzamientos()), len(urls))
            self.assertEqual(len(e.ventanas_visibles()), 1)


if __name__ == "__main__":
    unittest.main()
