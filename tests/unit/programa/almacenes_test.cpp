// The engine's stores judged by what they are: real SQLite databases, sound and damaged the
// ways a disk, a crash or a full partition damages them, and the salts by their shape.
#include "programa/almacenes.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace velmor {
namespace {

namespace fs = std::filesystem;

void escribir(const fs::path& ruta, const std::string& contenido) {
  fs::create_directories(ruta.parent_path());
  std::ofstream(ruta, std::ios::binary | std::ios::trunc) << contenido;
}

std::string leer(const fs::path& ruta) {
  std::ifstream fichero(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(fichero), {}};
}

std::string basura(std::size_t tamano) {
  std::mt19937 azar(7);
  std::string hecha(tamano, '\0');
  for (char& c : hecha)
    c = static_cast<char>(azar());
  return hecha;
}

void ejecutar(sqlite3* base, const std::string& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(base, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
}

// A cookie database as the engine's cookie jar keeps it, every column written, with `filas`
// cookies.
void hacer_base_de_galletas(const fs::path& ruta, int filas, const char* diario = "DELETE") {
  fs::create_directories(ruta.parent_path());
  sqlite3* base = nullptr;
  ASSERT_EQ(sqlite3_open(ruta.c_str(), &base), SQLITE_OK);
  ejecutar(base, std::string("PRAGMA journal_mode=") + diario);
  ejecutar(base,
           "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT, "
           "path TEXT, expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER, isHttpOnly "
           "INTEGER, sameSite INTEGER)");
  ejecutar(base, "BEGIN");
  for (int i = 0; i < filas; ++i) {
    ejecutar(base,
             "INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, isSecure, "
             "isHttpOnly, sameSite) VALUES ('n" +
                 std::to_string(i) + "', hex(randomblob(40)), 'h" + std::to_string(i % 50) +
                 ".example', '/', 2000000000, 1700000000, 1, 1, 0)");
  }
  ejecutar(base, "COMMIT");
  sqlite3_close(base);
}

class Almacenes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plantilla = (fs::temp_directory_path() / "velmor-almacenes-XXXXXX").string();
    ASSERT_NE(::mkdtemp(plantilla.data()), nullptr);
    raiz_ = plantilla;
    hacer_base_de_galletas(raiz_ / "modelo.sqlite", 2000);
    modelo_ = leer(raiz_ / "modelo.sqlite");
    ASSERT_GT(modelo_.size(), 64U * 1024U);
  }
  void TearDown() override { fs::remove_all(raiz_); }

  fs::path raiz_;
  std::string modelo_;  // a sound database's bytes, to damage
};

TEST_F(Almacenes, CadaAlmacenSeJuzgaPorLoQueEs) {
  struct Caso {
    const char* nombre;
    const char* fichero;
    std::function<void(const fs::path&, const std::string&)> hacer;
    EstadoDeAlmacen esperado;
  };
  const auto con = [](std::function<std::string(const std::string&)> bytes) {
    return
        [bytes](const fs::path& ruta, const std::string& modelo) { escribir(ruta, bytes(modelo)); };
  };
  const std::vector<Caso> casos = {
      {"a sound database", "cookies.sqlite", con([](const std::string& m) { return m; }),
       EstadoDeAlmacen::sano},
      {"an empty file, a database not yet written", "cookies.sqlite",
       con([](const std::string&) { return std::string(); }), EstadoDeAlmacen::sano},
      {"a sound database in write-ahead mode with its log",
       "storage/a/a/LocalStorage/localstorage.sqlite3",
       [](const fs::path& ruta, const std::string&) { hacer_base_de_galletas(ruta, 300, "WAL"); },
       EstadoDeAlmacen::sano},
      {"the header kept, garbage after it", "cookies.sqlite",
       con([](const std::string& m) { return m.substr(0, 16) + basura(m.size() - 16); }),
       EstadoDeAlmacen::danado},
      {"cut to 100 bytes", "cookies.sqlite",
       con([](const std::string& m) { return m.substr(0, 100); }), EstadoDeAlmacen::danado},
      {"the first page intact, the rest overwritten", "cookies.sqlite",
       con([](const std::string& m) { return m.substr(0, 4096) + basura(m.size() - 4096); }),
       EstadoDeAlmacen::danado},
      {"one page in the middle overwritten", "IndexedDB.sqlite3", con([](const std::string& m) {
         return m.substr(0, 8 * 4096) + basura(4096) + m.substr(9 * 4096);
       }),
       EstadoDeAlmacen::danado},
      {"sound, with a cookie the engine cannot read (no SameSite)", "cookies.sqlite",
       [](const fs::path& ruta, const std::string&) {
         hacer_base_de_galletas(ruta, 20);
         sqlite3* base = nullptr;
         ASSERT_EQ(sqlite3_open(ruta.c_str(), &base), SQLITE_OK);
         ejecutar(base, "UPDATE moz_cookies SET sameSite = NULL WHERE id = 7");
         sqlite3_close(base);
       },
       EstadoDeAlmacen::danado},
      {"sound, with a cookie without a path, which the engine reads", "cookies.sqlite",
       [](const fs::path& ruta, const std::string&) {
         hacer_base_de_galletas(ruta, 20);
         sqlite3* base = nullptr;
         ASSERT_EQ(sqlite3_open(ruta.c_str(), &base), SQLITE_OK);
         ejecutar(base, "UPDATE moz_cookies SET path = NULL WHERE id = 7");
         sqlite3_close(base);
       },
       EstadoDeAlmacen::sano},
      {"not a database at all", "hsts-storage.sqlite",
       con([](const std::string&) { return basura(4096); }), EstadoDeAlmacen::danado},
      {"a folder in the file's place", "cookies.sqlite",
       [](const fs::path& ruta, const std::string&) { fs::create_directories(ruta / "x"); },
       EstadoDeAlmacen::danado},
      {"a pipe in the file's place", "cookies.sqlite",
       [](const fs::path& ruta, const std::string&) {
         fs::create_directories(ruta.parent_path());
         ASSERT_EQ(::mkfifo(ruta.c_str(), 0600), 0);
       },
       EstadoDeAlmacen::danado},
      {"a link, not the program's to judge", "cookies.sqlite",
       [](const fs::path& ruta, const std::string&) {
         fs::create_directories(ruta.parent_path());
         fs::create_symlink("/nonexistent", ruta);
       },
       EstadoDeAlmacen::sin_veredicto},
      {"a salt as the engine writes it", "storage/salt",
       con([](const std::string&) { return basura(8); }), EstadoDeAlmacen::sano},
      {"a salt overwritten with more", "storage/salt",
       con([](const std::string&) { return basura(100); }), EstadoDeAlmacen::danado},
      {"a salt cut short", "mediakeys/v1/salt", con([](const std::string&) { return basura(3); }),
       EstadoDeAlmacen::danado},
      {"an empty salt", "storage/salt", con([](const std::string&) { return std::string(); }),
       EstadoDeAlmacen::danado},
      {"a folder in the salt's place", "storage/salt",
       [](const fs::path& ruta, const std::string&) { fs::create_directories(ruta); },
       EstadoDeAlmacen::danado},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const fs::path carpeta = raiz_ / "caso";
    fs::remove_all(carpeta);
    const fs::path ruta = carpeta / caso.fichero;
    caso.hacer(ruta, modelo_);
    EXPECT_EQ(comprobar_almacen(ruta, clase_de_almacen(ruta)), caso.esperado);
  }
}

TEST_F(Almacenes, ElJuicioNoCambiaNadaDeLoQueDejoElMotor) {
  // A database in write-ahead mode left with its log unapplied, as after a crash: judged sound,
  // and the log is still there, byte for byte, for the engine to apply.
  const fs::path ruta = raiz_ / "localstorage.sqlite3";
  hacer_base_de_galletas(ruta, 10, "WAL");
  sqlite3* base = nullptr;
  ASSERT_EQ(sqlite3_open(ruta.c_str(), &base), SQLITE_OK);
  ejecutar(base, "PRAGMA wal_autocheckpoint=0");
  ejecutar(base,
           "INSERT INTO moz_cookies SELECT NULL, 'tras el fallo', value, host, path, "
           "expiry, lastAccessed, isSecure, isHttpOnly, sameSite FROM moz_cookies LIMIT 1");
  const fs::path wal = raiz_ / "localstorage.sqlite3-wal";
  fs::copy_file(wal, raiz_ / "copia-wal");
  fs::copy_file(ruta, raiz_ / "copia");
  EXPECT_EQ(comprobar_almacen(ruta, ClaseDeAlmacen::base_de_datos), EstadoDeAlmacen::sano);
  EXPECT_TRUE(leer(wal) == leer(raiz_ / "copia-wal"));
  EXPECT_TRUE(leer(ruta) == leer(raiz_ / "copia"));
  sqlite3_close(base);

  // A transaction a crash cut short, caught half-written with its journal: SQLite rolls it
  // back, and the database is sound with what it held before.
  const fs::path cortada = raiz_ / "cortada.sqlite";
  hacer_base_de_galletas(cortada, 2000);
  ASSERT_EQ(sqlite3_open(cortada.c_str(), &base), SQLITE_OK);
  ejecutar(base, "PRAGMA cache_size=2");
  ejecutar(base, "BEGIN");
  ejecutar(base, "UPDATE moz_cookies SET value = hex(randomblob(60))");
  fs::copy_file(cortada, raiz_ / "tras-el-fallo.sqlite");
  fs::copy_file(raiz_ / "cortada.sqlite-journal", raiz_ / "tras-el-fallo.sqlite-journal");
  ejecutar(base, "ROLLBACK");
  sqlite3_close(base);
  ASSERT_NE(leer(raiz_ / "tras-el-fallo.sqlite"), leer(cortada));
  EXPECT_EQ(comprobar_almacen(raiz_ / "tras-el-fallo.sqlite", ClaseDeAlmacen::base_de_datos),
            EstadoDeAlmacen::sano);
  EXPECT_TRUE(leer(raiz_ / "tras-el-fallo.sqlite") == leer(cortada));

  // Held by another writer (a second start while the first window is open): not damaged,
  // whatever the wait.
  const fs::path otra = raiz_ / "bloqueada.sqlite";
  hacer_base_de_galletas(otra, 10);
  sqlite3* bloqueo = nullptr;
  ASSERT_EQ(sqlite3_open(otra.c_str(), &bloqueo), SQLITE_OK);
  ejecutar(bloqueo, "BEGIN EXCLUSIVE");
  EXPECT_EQ(comprobar_almacen(otra, ClaseDeAlmacen::base_de_datos), EstadoDeAlmacen::sin_veredicto);
  ejecutar(bloqueo, "COMMIT");
  sqlite3_close(bloqueo);
}

TEST_F(Almacenes, LosDanadosSeApartanConSusDiariosYNadaMas) {
  const fs::path datos = raiz_ / "datos";
  const std::string danada = modelo_.substr(0, 100);
  escribir(datos / "cookies.sqlite", danada);
  escribir(datos / "cookies.sqlite-wal", "diario");
  escribir(datos / "cookies.sqlite-shm", "indice");
  const fs::path local = datos / "storage/A/A/LocalStorage/localstorage.sqlite3";
  hacer_base_de_galletas(local, 20, "WAL");
  escribir(datos / "storage/salt", "no son ocho bytes");
  escribir(datos / "mediakeys/v1/salt", "12345678");
  fs::create_directories(datos / "storage/A/A/IndexedDB/F/IndexedDB.sqlite3/dentro.db");
  escribir(datos / "storage/A/A/origin", basura(52));  // the engine's own: left alone
  // The cache's entries are never read, whatever their names.
  escribir(datos / "WebKitCache/Version 17/Records/x/Resource/y.db", "entrada");
  // A name already taken by an earlier damaged copy is kept too, and never judged again.
  escribir(datos / "cookies.sqlite.danado", "de antes");

  std::vector<fs::path> apartados = apartar_almacenes_danados(datos);
  std::sort(apartados.begin(), apartados.end());
  EXPECT_EQ(apartados, (std::vector<fs::path>{
                           datos / "cookies.sqlite.danado.2",
                           datos / "storage/A/A/IndexedDB/F/IndexedDB.sqlite3.danado",
                           datos / "storage/salt.danado",
                       }));
  EXPECT_TRUE(leer(datos / "cookies.sqlite.danado.2") == danada);
  EXPECT_EQ(leer(datos / "cookies.sqlite.danado.2-wal"), "diario");
  // The shared-memory index is SQLite's to rewrite from the log; it goes along all the same.
  EXPECT_TRUE(fs::exists(datos / "cookies.sqlite.danado.2-shm"));
  EXPECT_EQ(leer(datos / "cookies.sqlite.danado"), "de antes");
  EXPECT_TRUE(
      fs::is_directory(datos / "storage/A/A/IndexedDB/F/IndexedDB.sqlite3.danado/dentro.db"));
  EXPECT_EQ(leer(datos / "storage/salt.danado"), "no son ocho bytes");
  for (const char* ido : {"cookies.sqlite", "cookies.sqlite-wal", "cookies.sqlite-shm",
                          "storage/salt", "storage/A/A/IndexedDB/F/IndexedDB.sqlite3"}) {
    EXPECT_FALSE(fs::exists(datos / ido)) << ido;
  }
  for (const char* queda :
       {"mediakeys/v1/salt", "storage/A/A/origin", "storage/A/A/LocalStorage/localstorage.sqlite3",
        "WebKitCache/Version 17/Records/x/Resource/y.db"}) {
    EXPECT_TRUE(fs::exists(datos / queda)) << queda;
  }
  // A second start finds nothing more to move.
  EXPECT_TRUE(apartar_almacenes_danados(datos).empty());
}

}  // namespace
}  // namespace velmor
