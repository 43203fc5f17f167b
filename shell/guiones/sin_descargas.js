// Links with a download attribute are cancelled in the page itself, in every frame, from the
// shell's own script world: the page cannot see or remove this listener, and no hook is ever
// asked about such a click.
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
