// Node's URL parser (new URL) over the same lists as bench_url, and the table of both.
//   node node_url.js medir DATOS [MUESTRAS]     prints Node's samples as JSON
//   node node_url.js comparar CPP.json NODE.json
//                                               prints every parser per list and the ratios
'use strict';
const fs = require('fs');
const path = require('path');

const LISTAS = ['kasztp', 'node_files', 'wpt'];

// The same inputs as bench_url: every line split at "\n" only; the test data's inputs with
// their bases (the base is parsed each time, as bench_url does).
function casos(datos, lista) {
  if (lista === 'wpt') {
    const json = JSON.parse(fs.readFileSync(path.join(datos, 'wpt-url/urltestdata.json'), 'utf8'));
    return json.filter((c) => typeof c === 'object').map((c) => [c.input, c.base ?? undefined]);
  }
  const texto = fs.readFileSync(path.join(datos, 'urls', lista + '.txt'), 'utf8');
  return texto.split('\n').map((l) => [l, undefined]);
}

let sumidero = 0;
function pasada(lista) {
  for (const [entrada, base] of lista) {
    try {
      sumidero += new URL(entrada, base).href.length;
    } catch {
      // A failure costs what it costs; bench_url counts its failures too.
    }
  }
}

// Like bench_url: a warm-up, then samples of whole passes, each about 20 ms.
function medir(lista, muestras) {
  pasada(lista);
  const inicio = process.hrtime.bigint();
  pasada(lista);
  const una = Number(process.hrtime.bigint() - inicio);
  const pasadas = Math.max(1, Math.min(1000, Math.floor(20e6 / Math.max(una, 1))));
  const resultado = [];
  for (let m = 0; m < muestras; m++) {
    const t0 = process.hrtime.bigint();
    for (let r = 0; r < pasadas; r++) pasada(lista);
    resultado.push(Number(process.hrtime.bigint() - t0) / (pasadas * lista.length));
  }
  return resultado;
}

function mediana(v) {
  const o = [...v].sort((a, b) => a - b);
  const n = o.length;
  return n % 2 ? o[(n - 1) / 2] : (o[n / 2 - 1] + o[n / 2]) / 2;
}

const NOMBRES = {
  velmor: 'velmor parse',
  'velmor+politica': 'velmor + policy',
  ada_url: 'ada url',
  ada_aggregator: 'ada url_aggregator',
  node: 'Node new URL',
};

function comparar(cpp, node) {
  if (!cpp.ada) console.log('ada was skipped: bench_url was built without ../shared/anchors/ada');
  for (const lista of LISTAS) {
    const datos = cpp.listas[lista];
    const filas = Object.entries(datos.parsers).map(([nombre, p]) => [nombre, p.muestras, p.reservas]);
    filas.push(['node', node[lista], null]);
    const bytesPorUrl = datos.bytes / datos.urls;
    const velmor = mediana(datos.parsers.velmor.muestras);
    const velmorMin = Math.min(...datos.parsers.velmor.muestras);
    console.log(`\n${lista}: ${datos.urls} URLs, ${bytesPorUrl.toFixed(1)} bytes/URL, ` +
                `${datos.parsers.velmor.muestras.length} samples`);
    console.log('  parser               median ns  fastest ns    MB/s  allocs/URL' +
                '  velmor/this (median, fastest)');
    for (const [nombre, muestras, reservas] of filas) {
      const med = mediana(muestras);
      const min = Math.min(...muestras);
      const ratio = nombre === 'velmor' || nombre === 'velmor+politica' ? '' :
          `${(velmor / med).toFixed(2).padStart(10)} ${(velmorMin / min).toFixed(2).padStart(6)}`;
      console.log(`  ${NOMBRES[nombre].padEnd(20)} ${med.toFixed(1).padStart(10)} ` +
                  `${min.toFixed(1).padStart(11)} ${(bytesPorUrl / med * 1e3).toFixed(0).padStart(7)} ` +
                  `${(reservas === null ? '-' : reservas.toFixed(2)).padStart(11)}  ${ratio}`);
    }
  }
}

const [modo, ...resto] = process.argv.slice(2);
if (modo === 'medir') {
  const muestras = Number(resto[1] ?? 21);
  const resultado = {};
  for (const lista of LISTAS) resultado[lista] = medir(casos(resto[0], lista), muestras);
  console.log(JSON.stringify(resultado));
} else if (modo === 'comparar') {
  comparar(JSON.parse(fs.readFileSync(resto[0], 'utf8')),
           JSON.parse(fs.readFileSync(resto[1], 'utf8')));
} else {
  console.error('usage: node_url.js medir DATOS [MUESTRAS] | comparar CPP.json NODE.json');
  process.exit(2);
}
