// A click on a link with a download attribute loses its default action, in every frame, from
// the shell's own script world: the page cannot see or remove this listener, and no hook is
// ever asked about such a click. Only the default action goes: the event itself travels on, so
// the page's own listeners, on the link or delegated to the document, all run as they would
// in a browser, for a user's click as for click() or dispatchEvent from the page's script.
//
// A link that is not in the document sends its click past the window, so nothing here sees it;
// the engine then starts a download, which the network session cancels before it has a file,
// or, for a link to another origin (whose download attribute the engine ignores, as browsers
// do), an ordinary navigation, which the navigation policy judges like any other.
(() => {
  const cancelar = (evento) => {
    const origen = evento.composedPath ? evento.composedPath() : [evento.target];
    for (const nodo of origen) {
      if (nodo instanceof Element && nodo.closest && nodo.closest('a[download], area[download]')) {
        evento.preventDefault();
        return;
      }
    }
  };
  window.addEventListener('click', cancelar, true);
  window.addEventListener('auxclick', cancelar, true);
})();
