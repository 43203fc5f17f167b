// The folders' preparation at start-up, on folders as a signed-in user leaves them:
//
//   build-bench/bench/almacenes/velmor_bench_almacenes [--carpeta DIR]
//
// The data folder holds a cookie database of 3,000 cookies (about 400 KiB), the salts, and
// twelve sites' storage, each with local storage and an IndexedDB database, one of them a
// large one (8 MiB); the cache folder holds the HSTS list, the caches' salts and 2,000 network
// cache entries. The folders are made under DIR (the temporary folder by default: give a
// folder on the disk the user's home is on, for the disk's own sync time).
//
// - BM_PrepararCarpetas: all that start-up does with the folders before the web view opens
//   them (create, the write probe with its sync, every store checked in both folders).
// - BM_ComprobarAlmacenes: the store check of both folders alone.
// - BM_ComprobarLasGalletas, BM_ComprobarLaGrande: one database's check, the cookie database
//   and the 8 MiB IndexedDB one.
//
// - BM_PrepararCarpetasEnFrio: the same with every file of both folders dropped from the page
//   cache before each iteration, as on the first start after boot (reads from the disk).
//
// The others run with the page cache warm after their first iteration.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "programa/almacenes.hpp"
#include "programa/carpetas.hpp"

namespace {

namespace fs = std::filesystem;

fs::path raiz;

void ejecutar(sqlite3* base, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(base, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error);
    std::exit(1);
  }
}

void hacer_base(const fs::path& ruta, const char* diario, const std::string& tabla,
                const std::string& fila, int filas) {
  fs::create_directories(ruta.parent_path());
  sqlite3* base = nullptr;
  if (sqlite3_open(ruta.c_str(), &base) != SQLITE_OK)
    std::exit(1);
  ejecutar(base, std::string("PRAGMA journal_mode=") + diario);
  ejecutar(base, tabla);
  ejecutar(base, "BEGIN");
  for (int i = 0; i < filas; ++i)
    ejecutar(base, fila);
  ejecutar(base, "COMMIT");
  sqlite3_close(base);
}

void escribir(const fs::path& ruta, const std::string& contenido) {
  fs::create_directories(ruta.parent_path());
  std::ofstream(ruta, std::ios::binary) << contenido;
}

void hacer_carpetas(const fs::path& datos, const fs::path& cache) {
  hacer_base(datos / "cookies.sqlite", "DELETE",
             "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host "
             "TEXT, path TEXT, expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER, "
             "isHttpOnly INTEGER, sameSite INTEGER)",
             "INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, isSecure, "
             "isHttpOnly, sameSite) VALUES (hex(randomblob(6)), hex(randomblob(40)), "
             "'h' || abs(random() % 300) || '.example', '/', 2000000000, 1700000000, 1, 1, 0)",
             3000);
  escribir(datos / "storage/salt", "12345678");
  escribir(datos / "mediakeys/v1/salt", "12345678");
  for (int sitio = 0; sitio < 12; ++sitio) {
    const fs::path carpeta = datos / "storage" / ("sitio" + std::to_string(sitio)) / "a";
    escribir(carpeta / "origin", std::string(52, 'o'));
    hacer_base(carpeta / "LocalStorage/localstorage.sqlite3", "WAL",
               "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT "
               "NULL ON CONFLICT FAIL)",
               "INSERT INTO ItemTable VALUES (hex(randomblob(8)), randomblob(200))", 50);
    hacer_base(carpeta / "IndexedDB/base/IndexedDB.sqlite3", "WAL",
               "CREATE TABLE Records (key BLOB, value BLOB)",
               "INSERT INTO Records VALUES (randomblob(16), randomblob(1000))",
               sitio == 0 ? 8000 : 40);
  }
  hacer_base(cache / "HSTS/hsts-storage.sqlite", "DELETE",
             "CREATE TABLE soup_hsts_policies (id INTEGER PRIMARY KEY, host TEXT UNIQUE, "
             "max_age INTEGER, expiry INTEGER, include_subdomains INTEGER)",
             "INSERT OR IGNORE INTO soup_hsts_policies (host, max_age, expiry, "
             "include_subdomains) VALUES (hex(randomblob(8)), 1, 2, 0)",
             40);
  escribir(cache / "WebKitCache/Version 17/salt", "12345678");
  escribir(cache / "CacheStorage/salt", "12345678");
  for (int entrada = 0; entrada < 2000; ++entrada) {
    escribir(cache / "WebKitCache/Version 17/Records/particion/Resource" / std::to_string(entrada),
             std::string(2048, 'r'));
  }
}

fs::path datos() {
  return raiz / "share/app.velmor.escritorio";
}
fs::path cache() {
  return raiz / "cache/app.velmor.escritorio";
}

void BM_PrepararCarpetas(benchmark::State& estado) {
  for (auto _ : estado) {
    auto listas = velmor::preparar_carpetas(datos(), cache());
    if (!listas || !listas->apartados.empty())
      estado.SkipWithError("the folders were not sound");
    benchmark::DoNotOptimize(listas);
  }
}
BENCHMARK(BM_PrepararCarpetas)->Unit(benchmark::kMillisecond);

// Drops every file under the folder from the page cache (written back first).
void desalojar(const fs::path& carpeta) {
  for (const auto& entrada : fs::recursive_directory_iterator(carpeta)) {
    if (!entrada.is_regular_file())
      continue;
    const int fd = ::open(entrada.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

void BM_PrepararCarpetasEnFrio(benchmark::State& estado) {
  for (auto _ : estado) {
    estado.PauseTiming();
    desalojar(raiz);
    estado.ResumeTiming();
    auto listas = velmor::preparar_carpetas(datos(), cache());
    if (!listas || !listas->apartados.empty())
      estado.SkipWithError("the folders were not sound");
    benchmark::DoNotOptimize(listas);
  }
}
BENCHMARK(BM_PrepararCarpetasEnFrio)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ComprobarAlmacenes(benchmark::State& estado) {
  for (auto _ : estado) {
    auto de_datos = velmor::apartar_almacenes_danados(datos());
    auto de_cache = velmor::apartar_almacenes_danados(cache());
    if (!de_datos.empty() || !de_cache.empty())
      estado.SkipWithError("a store was moved aside");
  }
}
BENCHMARK(BM_ComprobarAlmacenes)->Unit(benchmark::kMillisecond);

void comprobar_una(benchmark::State& estado, const fs::path& ruta) {
  for (auto _ : estado) {
    if (velmor::comprobar_almacen(ruta, velmor::ClaseDeAlmacen::base_de_datos) !=
        velmor::EstadoDeAlmacen::sano)
      estado.SkipWithError("not sound");
  }
  estado.counters["KiB"] = static_cast<double>(fs::file_size(ruta)) / 1024.0;
}

void BM_ComprobarLasGalletas(benchmark::State& estado) {
  comprobar_una(estado, datos() / "cookies.sqlite");
}
BENCHMARK(BM_ComprobarLasGalletas)->Unit(benchmark::kMillisecond);

void BM_ComprobarLaGrande(benchmark::State& estado) {
  comprobar_una(estado, datos() / "storage/sitio0/a/IndexedDB/base/IndexedDB.sqlite3");
}
BENCHMARK(BM_ComprobarLaGrande)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  fs::path donde = fs::temp_directory_path();
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--carpeta") == 0)
      donde = argv[i + 1];
  }
  std::string plantilla = (donde / "velmor-bench-almacenes-XXXXXX").string();
  if (::mkdtemp(plantilla.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  raiz = plantilla;
  hacer_carpetas(datos(), cache());
  int restantes = 0;
  std::vector<char*> argumentos;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--carpeta") == 0) {
      ++i;
      continue;
    }
    argumentos.push_back(argv[i]);
  }
  restantes = static_cast<int>(argumentos.size());
  benchmark::Initialize(&restantes, argumentos.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(raiz);
}
