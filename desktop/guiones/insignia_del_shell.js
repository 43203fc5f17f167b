// The program's side of the badge, in its own script world of the main frame: the count the
// web application's page set (insignia_de_la_pagina.js) goes on to the program, from a
// document of the application's origin only. Page scripts cannot reach this world's handler.
((origen, canal) => {
  'use strict';
  if (window !== window.top)
    return;
  const manejador = window.webkit.messageHandlers[canal];
  window.addEventListener('velmor:insignia', (evento) => {
    if (location.origin !== origen || typeof evento.detail !== 'string')
      return;
    manejador.postMessage(evento.detail);
  });
})(ORIGEN_DE_LA_APLICACION, CANAL_DE_LA_INSIGNIA);
