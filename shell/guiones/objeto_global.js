// A ready-made global object for pages, where the settings ask for one: the bridge's entry under
// a name that cannot be reassigned. It adds no reach: every call still goes through the entry and
// the shell's check.
(() => {
  'use strict';
  const invocar = window.__velmor_invocar;
  const objeto = Object.freeze({invoke: (comando, argumentos) => invocar(comando, argumentos)});
  Object.defineProperty(window, '__VELMOR__', {value: objeto, enumerable: false});
})();
