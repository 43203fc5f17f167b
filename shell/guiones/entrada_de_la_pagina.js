// The page's entry, in the page's own world of every frame. It keeps its own references to the
// few built-ins it uses, taken before any page script runs, so that a page which replaces them
// later still gets its answers. Nothing here is trusted by the shell: a page may replace the
// function itself or send the events by hand, and gains nothing by it.
(() => {
  'use strict';
  const ventana = window;
  const despachar = EventTarget.prototype.dispatchEvent;
  const escuchar = EventTarget.prototype.addEventListener;
  const Evento = CustomEvent;
  const Promesa = Promise;
  const Fallo = Error;
  const aTexto = JSON.stringify;
  const deTexto = JSON.parse;
  const pendientes = new Map();
  const tomar = Map.prototype.get;
  const guardar = Map.prototype.set;
  const quitar = Map.prototype.delete;
  const buscar = RegExp.prototype.exec;
  const aNumero = Number;
  // The shell writes the call's number first in every answer.
  const cabeza = /^\{"id":([1-9][0-9]{0,14})[,}]/;
  let siguiente = 0;
  const invocar = function(comando, argumentos) {
    return new Promesa((resolver, rechazar) => {
      const id = ++siguiente;
      let texto;
      try {
        texto = aTexto({id, cmd: comando, args: argumentos === undefined ? {} : argumentos});
      } catch (e) {
        rechazar(
            new Fallo('the call cannot be sent: its arguments are not JSON (' + e.message + ')'));
        return;
      }
      guardar.call(pendientes, id, {resolver, rechazar});
      despachar.call(ventana, new Evento('velmor:llamada', {detail: texto}));
    });
  };
  escuchar.call(ventana, 'velmor:respuesta', (evento) => {
    const texto = evento.detail;
    if (typeof texto !== 'string')
      return;
    let respuesta;
    try {
      respuesta = deTexto(texto);
    } catch (e) {
      // An answer that cannot be read still settles its call, as a rejection.
      const numero = buscar.call(cabeza, texto);
      if (numero === null)
        return;
      respuesta = {
        id: aNumero(numero[1]),
        ok: false,
        error: 'the answer cannot be read: ' + e.message
      };
    }
    if (respuesta === null || typeof respuesta !== 'object')
      return;
    const pendiente = tomar.call(pendientes, respuesta.id);
    if (pendiente === undefined)
      return;
    quitar.call(pendientes, respuesta.id);
    if (respuesta.ok === true)
      pendiente.resolver(respuesta.valor);
    else
      pendiente.rechazar(new Fallo(String(respuesta.error)));
  });
  Object.defineProperty(
      ventana, '__velmor_invocar',
      {value: invocar, writable: true, configurable: true, enumerable: false});
})();
