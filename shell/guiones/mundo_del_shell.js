// The shell's own world, in every frame. `self.origin` and `location` here are this world's own
// objects, which page scripts cannot redefine; the message handler exists only here. The call's
// number is read from the head of the text so that it can be answered; everything else is read
// by the shell.
//
// The shell writes its values in place of the argument below, as one JSON object, before it
// installs the script: the message handler's name, the largest call, the message that refuses a
// larger one, the private origin and the one command frames outside it may call.
((valores) => {
  'use strict';
  const canal = window.webkit.messageHandlers[valores.canal];
  const limite = valores.limite;
  const mensajeDeTamano = valores.mensajeDeTamano;
  const origenPrivado = valores.origenPrivado;
  const comandoDelCanal = valores.comandoDelCanal;
  const azar = new Uint8Array(16);
  crypto.getRandomValues(azar);
  const documento = Array.from(azar, (b) => b.toString(16).padStart(2, '0')).join('');
  const principal = window === window.top;
  const responder = (texto) =>
      window.dispatchEvent(new CustomEvent('velmor:respuesta', {detail: texto}));
  const rechazar = (id, mensaje) => responder(JSON.stringify({id, ok: false, error: mensaje}));
  // The main frame's document makes itself known before any page script runs, so that the shell
  // can tell its calls from those of the document it replaced, and knows whether the window
  // shows a page of the private origin. A document the back-forward cache brings back runs no
  // script again: it makes itself known anew when it is shown. The listener is the first on
  // the window and captures, so no page listener runs before it.
  const anunciar = () =>
      canal
          .postMessage(
              {anuncio: true, origen: self.origin, direccion: location.href, principal, documento})
          .catch(() => {});
  if (principal) {
    anunciar();
    window.addEventListener('pageshow', (evento) => {
      if (evento.persisted)
        anunciar();
    }, true);
  }
  window.addEventListener('velmor:llamada', (evento) => {
    const texto = evento.detail;
    if (typeof texto !== 'string')
      return;
    const cabeza = /^\{"id":([1-9][0-9]{0,14})[,}]/.exec(texto.slice(0, 32));
    if (cabeza === null)
      return;
    const id = Number(cabeza[1]);
    if (texto.length > limite) {
      rechazar(id, mensajeDeTamano);
      return;
    }
    const datos = {origen: self.origin, direccion: location.href, principal, documento};
    if (self.origin === origenPrivado) {
      datos.mensaje = texto;
    } else {
      // A frame outside the private origin can reach the channel command and nothing else, so
      // the text of any other call stays here and only its name crosses to the shell, which
      // decides on it: a page sending megabytes of calls costs the shell nothing to refuse. The
      // name is read off the head of the text as the page's entry writes it, or else parsed.
      let nombre = /^\{"id":[1-9][0-9]{0,14},"cmd":"([^"\\]{0,256})"[,}]/.exec(texto);
      if (nombre !== null) {
        datos.comando = nombre[1];
      } else {
        try {
          const leida = JSON.parse(texto);
          datos.comando = leida !== null && typeof leida.cmd === 'string' ? leida.cmd : null;
        } catch (e) {
          datos.ilegible = true;
        }
      }
      if (datos.comando === comandoDelCanal) {
        delete datos.comando;
        datos.mensaje = texto;
      }
    }
    canal.postMessage(datos).then((valor) => {
      if (typeof valor !== 'string') {
        rechazar(id, 'the window is closing');
        return;
      }
      responder('{"id":' + id + ',"ok":true,"valor":' + valor + '}');
    }, (error) => rechazar(id, String(error && error.message)));
  });
  Object.defineProperty(globalThis, '__velmor_entregar', {
    value: (para, texto) => {
      if (para !== documento || typeof texto !== 'string')
        return;
      window.dispatchEvent(new CustomEvent('velmor:evento', {detail: texto}));
    }
  });
})(VALORES_DEL_SHELL);
