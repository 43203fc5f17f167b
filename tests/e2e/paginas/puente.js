// Shared by the bridge's test pages: calls through the page's entry and reports to the
// stand-in, the only origin the policy lets these pages reach.
'use strict';

function informar(datos) {
  return fetch('https://velmor.app/informe',
               {method: 'POST', cache: 'no-store', body: JSON.stringify(datos)});
}

// The outcome of a promise as data; a promise that never settles counts as "sin respuesta".
function desenlace(promesa, ms = 8000) {
  const plazo = new Promise((resolver) =>
    setTimeout(() => resolver({ok: false, error: 'sin respuesta'}), ms));
  const final = Promise.resolve(promesa).then(
    (valor) => ({ok: true, valor: valor === undefined ? null : valor}),
    (error) => ({ok: false, error: String(error && error.message)}));
  return Promise.race([final, plazo]);
}

function llamar(comando, argumentos) {
  return desenlace(window.__velmor_invocar(comando, argumentos));
}

// The answer the shell's world sends for a call event the page dispatched by hand.
function respuestaA(id, ms = 8000) {
  return new Promise((resolver) => {
    const oyente = (evento) => {
      let r;
      try { r = JSON.parse(evento.detail); } catch (e) { return; }
      if (r.id !== id) return;
      removeEventListener('velmor:respuesta', oyente);
      resolver(r);
    };
    addEventListener('velmor:respuesta', oyente);
    setTimeout(() => resolver({id, sin_respuesta: true}), ms);
  });
}

function despacharLlamada(detalle) {
  dispatchEvent(new CustomEvent('velmor:llamada', {detail: detalle}));
}
