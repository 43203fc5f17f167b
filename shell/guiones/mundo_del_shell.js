// The shell's own world, in every frame. `self.origin` and `location` here are this world's own
// objects, which page scripts cannot redefine; the message handler exists only here. The call's
// number is read from the head of the text so that it can be answered; everything else is read
// by the shell.
//
// The shell writes its values in place of the argument below, as one JSON object, before it
// installs the script: the message handler's name, the largest call, the message that refuses a
// larger one, the private origin, the one command frames outside it may call and the largest
// call of it, how much of a name crosses, how many bytes of calls may be on their way at once,
// and the event that tells a page restored from the back-forward cache what it lost.
//
// Everything that crosses to the shell is bounded here first, where it costs the page's own
// process: the shell reads each text in the window's main loop, and the shell checks the same
// bounds again before it reads a text, since a page's process is not to be trusted.
((valores) => {
  'use strict';
  const canal = window.webkit.messageHandlers[valores.canal];
  const limite = valores.limite;
  const mensajeDeTamano = valores.mensajeDeTamano;
  const origenPrivado = valores.origenPrivado;
  const comandoDelCanal = valores.comandoDelCanal;
  const limiteDelCanal = valores.limiteDelCanal;
  const largoDeNombre = valores.largoDeNombre;
  const largoDeDireccion = valores.largoDeDireccion;
  const enCamino = valores.enCamino;
  const llamadasEnCamino = valores.llamadasEnCamino;
  const eventoDeOlvido = valores.eventoDeOlvido;
  const azar = new Uint8Array(16);
  crypto.getRandomValues(azar);
  const documento = Array.from(azar, (b) => b.toString(16).padStart(2, '0')).join('');
  const principal = window === window.top;
  const responder = (texto) =>
      window.dispatchEvent(new CustomEvent('velmor:respuesta', {detail: texto}));
  const rechazar = (id, mensaje) => responder(JSON.stringify({id, ok: false, error: mensaje}));
  // An address longer than this tells the shell nothing more: the rest stays.
  const propios = () => ({
    origen: self.origin,
    direccion: location.href.slice(0, largoDeDireccion),
    principal,
    documento
  });
  // The main frame's document makes itself known before any page script runs, so that the shell
  // can tell its calls from those of the document it replaced, and knows whether the window
  // shows a page of the private origin. A document the back-forward cache brings back runs no
  // script again: it makes itself known anew when it is shown, and the shell has forgotten what
  // it made before (its subscriptions and resources went when another document was shown), so
  // the page is told, once the shell knows it again, to make them anew. The listener is the
  // first on the window and captures, so no page listener runs before it.
  const anunciar = () => canal.postMessage(Object.assign({anuncio: true}, propios()));
  if (principal) {
    anunciar().catch(() => {});
    window.addEventListener('pageshow', (evento) => {
      if (!evento.persisted)
        return;
      const avisar = () => window.dispatchEvent(
          new CustomEvent(eventoDeOlvido, {detail: '{"reason":"page-cache"}'}));
      anunciar().then(avisar, avisar);
    }, true);
  }

  // A surrogate half without its other half is no Unicode character: such a text is not JSON,
  // and as UTF-8 it would cross cut short or changed.
  const bienFormado = String.prototype.isWellFormed;
  const suelto = (texto) => {
    if (bienFormado !== undefined && bienFormado.call(texto))
      return null;
    const donde = texto.search(/\p{Cs}/u);
    return donde < 0 ? null :
                       'the call is not valid JSON: it holds a lone surrogate U+' +
            texto.charCodeAt(donde).toString(16).toUpperCase() + ' at character ' + donde;
  };

  // Calls cross a few at a time: a frame that sends a hundred calls of a megabyte each, or a
  // hundred thousand small ones, at once would otherwise hand the shell all of them to take in
  // at one go. The calls and the bytes on their way are bounded; a call waits while it would
  // pass either bound, unless nothing else is on its way, and calls keep their order.
  let bytesEnCamino = 0;
  let cuantasEnCamino = 0;
  const esperando = [];
  const enviar = (datos, peso, alVolver, alFallar) => {
    esperando.push({datos, peso, alVolver, alFallar});
    soltar();
  };
  const soltar = () => {
    while (
        esperando.length > 0 &&
        (cuantasEnCamino === 0 ||
         (cuantasEnCamino < llamadasEnCamino && bytesEnCamino + esperando[0].peso <= enCamino))) {
      const {datos, peso, alVolver, alFallar} = esperando.shift();
      bytesEnCamino += peso;
      cuantasEnCamino++;
      const hecho = () => {
        bytesEnCamino -= peso;
        cuantasEnCamino--;
        soltar();
      };
      let enviado;
      try {
        enviado = canal.postMessage(datos);
      } catch (error) {
        enviado = Promise.reject(error);
      }
      enviado.then(
          (valor) => {
            hecho();
            alVolver(valor).catch(alFallar);
          },
          (error) => {
            hecho();
            alFallar(error);
          });
    }
  };

  // A large answer comes in slices, each fetched by its own message, so that no single one
  // keeps the shell busy for long; the slices are joined here.
  const juntar = async (clave, trozos) => {
    const partes = [];
    for (let indice = 0; indice < trozos; indice++) {
      const parte = await canal.postMessage({trozo: clave, indice, documento});
      if (typeof parte !== 'string')
        return {
          error: parte !== null && typeof parte === 'object' && typeof parte.rechazo === 'string' ?
              parte.rechazo :
              'the answer did not arrive whole'
        };
      partes.push(parte);
    }
    return {valor: partes.join('')};
  };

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
    const datos = propios();
    let peso = 0;
    const conTexto = () => {
      const fallo = suelto(texto);
      if (fallo !== null)
        return fallo;
      datos.mensaje = texto;
      peso = texto.length;
      return null;
    };
    let fallo = null;
    if (self.origin === origenPrivado) {
      fallo = conTexto();
    } else {
      // A frame outside the private origin can reach the channel command and nothing else, so
      // the text of any other call stays here and only its name crosses to the shell, which
      // decides on it: a page sending megabytes of calls costs the shell nothing to refuse. The
      // name is read off the head of the text as the page's entry writes it, or else parsed.
      let nombre = /^\{"id":[1-9][0-9]{0,14},"cmd":"([^"\\]{0,256})"[,}]/.exec(texto);
      let comando;
      if (nombre !== null) {
        comando = nombre[1];
      } else {
        try {
          const leida = JSON.parse(texto);
          comando = leida !== null && typeof leida.cmd === 'string' ? leida.cmd : null;
        } catch (e) {
          datos.ilegible = true;
        }
      }
      if (comando === comandoDelCanal) {
        // Its arguments are a number: a call of it that is any larger carries something else.
        fallo = texto.length > limiteDelCanal ?
            'the call of ' + comandoDelCanal + ' is larger than ' + limiteDelCanal + ' bytes' :
            conTexto();
      } else if (typeof comando === 'string') {
        // No name this long is granted, and the shell shows less of a longer one, so the rest
        // stays here. A lone surrogate half, which no conversion to UTF-8 keeps, is sent as
        // U+FFFD: the name is refused all the same, and shown whole.
        datos.comando = comando.slice(0, largoDeNombre).toWellFormed();
      }
    }
    if (fallo !== null) {
      rechazar(id, fallo);
      return;
    }
    enviar(datos, peso, async (valor) => {
      if (typeof valor === 'string') {
        responder('{"id":' + id + ',"ok":true,"valor":' + valor + '}');
        return;
      }
      if (valor !== null && typeof valor === 'object') {
        if (typeof valor.rechazo === 'string') {
          rechazar(id, valor.rechazo);
          return;
        }
        if (typeof valor.trozos === 'number') {
          const junto = await juntar(valor.clave, valor.trozos);
          if (junto.error !== undefined)
            rechazar(id, junto.error);
          else
            responder('{"id":' + id + ',"ok":true,"valor":' + junto.valor + '}');
          return;
        }
      }
      rechazar(id, 'the window is closing');
    }, (error) => rechazar(id, String(error && error.message)));
  });
  // The shell's deliveries to this document: one event for each head, with the payload, which
  // crosses once, joined to it.
  Object.defineProperty(globalThis, '__velmor_entregar', {
    value: (para, cabezas, carga) => {
      if (para !== documento || !Array.isArray(cabezas) || typeof carga !== 'string')
        return;
      for (const cabeza of cabezas) {
        if (typeof cabeza === 'string') {
          window.dispatchEvent(
              new CustomEvent('velmor:evento', {detail: cabeza + ',"payload":' + carga + '}'}));
        }
      }
    }
  });
})(VALORES_DEL_SHELL);
