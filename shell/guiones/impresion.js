// window.print of every page in the main frame becomes a call of the web view's print command,
// which no page is granted: the promise it returns is rejected.
(() => {
  'use strict';
  const invocar = window.__velmor_invocar;
  window.print = function print() { return invocar('plugin:webview|print', {}); };
})();
