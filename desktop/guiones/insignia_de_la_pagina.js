// The Badging API for the web application's own page: navigator.setAppBadge(n) and
// navigator.clearAppBadge(), as a browser gives them to an installed application. Only the main
// frame of the application's origin gets them; every other page and frame keeps the engine's
// environment untouched. The count travels as text in an event to the program's own script of
// the same frame (insignia_del_shell.js), which alone can reach the program.
((origen) => {
  'use strict';
  if (window !== window.top || location.origin !== origen)
    return;
  const ventana = window;
  const despachar = EventTarget.prototype.dispatchEvent;
  const Evento = CustomEvent;
  const resolver = Promise.resolve.bind(Promise);
  const rechazar = Promise.reject.bind(Promise);
  const aNumero = Number;
  const esFinito = Number.isFinite;
  const truncar = Math.trunc;
  const aTexto = String;
  const ErrorDeTipo = TypeError;
  const mayor = Number.MAX_SAFE_INTEGER;
  const enviar = (valor) => despachar.call(ventana, new Evento('velmor:insignia', {detail: valor}));
  // As the platform's own operations: an argument that is not a whole number from 0 to 2^53 - 1
  // rejects with a TypeError, 0 clears the badge, and no argument sets it without a count.
  const metodos = {
    setAppBadge() {
      const contenido = arguments[0];
      try {
        if (contenido === undefined) {
          enviar('marca');
          return resolver();
        }
        const numero = aNumero(contenido);
        if (!esFinito(numero))
          throw new ErrorDeTipo('The badge must be a finite number.');
        const entero = truncar(numero);
        if (entero < 0 || entero > mayor)
          throw new ErrorDeTipo('The badge is out of range.');
        enviar(entero === 0 ? 'borrar' : aTexto(entero));
        return resolver();
      } catch (error) {
        return rechazar(error);
      }
    },
    clearAppBadge() {
      enviar('borrar');
      return resolver();
    },
  };
  for (const nombre of ['setAppBadge', 'clearAppBadge']) {
    Object.defineProperty(
        Navigator.prototype, nombre,
        {value: metodos[nombre], writable: true, enumerable: true, configurable: true});
  }
})(ORIGEN_DE_LA_APLICACION);
