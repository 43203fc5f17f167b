// A link that is not in the document never sends its click through the window, so a page script
// that makes one and clicks it (`a.download = ...; a.click()`) would slip past the listener of
// sin_descargas.js. Such a click can only come from the page's own script world, so the two ways
// to click an element from script are checked there; the originals are kept before any page
// script runs.
(() => {
  const aplicar = Reflect.apply;
  const cercano = Element.prototype.closest;
  const clic = HTMLElement.prototype.click;
  const despachar = EventTarget.prototype.dispatchEvent;
  const marcado = (nodo) =>
      nodo instanceof Element && aplicar(cercano, nodo, ['a[download], area[download]']) !== null;
  Object.defineProperty(HTMLElement.prototype, 'click', {
    configurable: true,
    enumerable: true,
    writable: true,
    value: {
      click() {
        if (marcado(this))
          return;
        return aplicar(clic, this, arguments);
      }
    }.click,
  });
  Object.defineProperty(EventTarget.prototype, 'dispatchEvent', {
    configurable: true,
    enumerable: true,
    writable: true,
    value: {
      dispatchEvent(evento) {
        if (evento instanceof Event && evento.type === 'click' && marcado(this))
          return false;
        return aplicar(despachar, this, arguments);
      }
    }.dispatchEvent,
  });
})();
