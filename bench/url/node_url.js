// Node's URL parser (new URL) over the same lists as bench_url, and the comparison of both.
//   node node_url.js medir DATOS            prints {"kasztp": ns, ...} per URL for Node
//   node node_url.js comparar C.json... -- N.json...
//                                           prints both sides (best run of each) and the ratio
'use strict';
const fs = require('fs');
const path = require('path');

const LISTAS = ['kasztp', 'node_files', 'wpt'];

// The same inputs as bench_url: every line split at "\n" only; the test data's inputs with
// their bases.
function casos(datos, lista) {
  if (lista === 'wpt') {
    const json = JSON.parse(fs.readFileSync(path.join(datos, 'wpt-url/urltestdata.json'), 'utf8'));
    return json.filter((c) => typeof c === 'object').map((c) => [c.input, c.base ?? undefined]);
  }
  const texto = fs.readFileSync(path.join(datos, 'urls', lista + '.txt'), 'utf8');
  return texto.split('\n').map((l) => [l, undefined]);
}

function pasada(lista) {
  let validas = 0;
  for (const [entrada, base] of lista) {
    try {
      new URL(entrada, base);
      validas++;
    } catch {
      // A failure costs what it costs; bench_url counts its failures too.
    }
  }
  return validas;
}

// Nanoseconds per URL: one warm-up pass, then whole passes for at least two seconds.
function medir(lista) {
  pasada(lista);
  let pasadas = 0;
  const inicio = process.hrtime.bigint();
  let transcurrido = 0n;
  while (transcurrido < 2_000_000_000n) {
    pasada(lista);
    pasadas++;
    transcurrido = process.hrtime.bigint() - inicio;
  }
  return Number(transcurrido) / (pasadas * lista.length);
}

function mejor_cpp(ficheros) {
  const mejor = {};
  for (const f of ficheros) {
    for (const b of JSON.parse(fs.readFileSync(f, 'utf8')).benchmarks) {
      const ns = 1e9 / b.items_per_second;
      if (!(b.name in mejor) || ns < mejor[b.name]) mejor[b.name] = ns;
    }
  }
  return mejor;
}

function mejor_node(ficheros) {
  const mejor = {};
  for (const f of ficheros) {
    for (const [nombre, ns] of Object.entries(JSON.parse(fs.readFileSync(f, 'utf8')))) {
      if (!(nombre in mejor) || ns < mejor[nombre]) mejor[nombre] = ns;
    }
  }
  return mejor;
}

const [modo, ...resto] = process.argv.slice(2);
if (modo === 'medir') {
  const resultado = {};
  for (const lista of LISTAS) resultado[lista] = medir(casos(resto[0], lista));
  console.log(JSON.stringify(resultado));
} else if (modo === 'comparar') {
  const corte = resto.indexOf('--');
  const cpp = mejor_cpp(resto.slice(0, corte));
  const node = mejor_node(resto.slice(corte + 1));
  console.log('list          C++ ns/URL  Node ns/URL  C++/Node');
  for (const lista of LISTAS) {
    const c = cpp[lista];
    const n = node[lista];
    console.log(
        `${lista.padEnd(12)} ${c.toFixed(1).padStart(11)} ${n.toFixed(1).padStart(12)} ` +
        `${(c / n).toFixed(2).padStart(9)}`);
  }
} else {
  console.error('usage: node_url.js medir DATOS | comparar C.json... -- N.json...');
  process.exit(2);
}
