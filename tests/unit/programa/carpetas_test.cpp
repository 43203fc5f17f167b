// The application's folders before the window: made when missing, refused when something
// else stands in the way, and damaged stores moved aside (never deleted).
#include "programa/carpetas.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace velmor {
namespace {

namespace fs = std::filesystem;

class Carpetas : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plantilla = (fs::temp_directory_path() / "velmor-carpetas-XXXXXX").string();
    ASSERT_NE(::mkdtemp(plantilla.data()), nullptr);
    raiz_ = plantilla;
  }
  void TearDown() override { fs::remove_all(raiz_); }

  static void escribir(const fs::path& ruta, const std::string& contenido) {
    fs::create_directories(ruta.parent_path());
    std::ofstream(ruta, std::ios::binary) << contenido;
  }
  static std::string leer(const fs::path& ruta) {
    std::ifstream fichero(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(fichero), {}};
  }

  fs::path raiz_;
};

TEST_F(Carpetas, LasQueFaltanSeCreanConTodoLoQueHayEncima) {
  const fs::path datos = raiz_ / "share" / "app";
  const fs::path cache = raiz_ / "cache" / "app";
  auto listas = preparar_carpetas(datos, cache);
  ASSERT_TRUE(listas) << listas.error().mensaje;
  EXPECT_EQ(listas->modo, shell::ModoDeDatos::persistente);
  EXPECT_TRUE(listas->apartados.empty());
  EXPECT_TRUE(fs::is_directory(datos));
  EXPECT_TRUE(fs::is_directory(cache));
  // The probe of writing leaves nothing behind.
  EXPECT_TRUE(fs::is_empty(datos));
}

TEST_F(Carpetas, LoQueNoPuedeSerUnaCarpetaEsUnErrorConSuMotivo) {
  struct Caso {
    const char* nombre;
    void (*preparar)(const fs::path& raiz);
    const char* carpeta;  // relative to the root
    const char* motivo;
  };
  const Caso casos[] = {
      {"a file where the folder goes",
       [](const fs::path& r) { escribir(r / "app", "no soy una carpeta"); }, "app",
       "is not a folder"},
      {"a file where a parent goes", [](const fs::path& r) { escribir(r / "share", "x"); },
       "share/app", "is not a folder"},
      {"a dangling link", [](const fs::path& r) { fs::create_symlink(r / "nada", r / "app"); },
       "app", ""},
      {"a link to a file",
       [](const fs::path& r) {
         escribir(r / "fichero", "x");
         fs::create_symlink(r / "fichero", r / "app");
       },
       "app", "is not a folder"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    fs::remove_all(raiz_);
    fs::create_directories(raiz_);
    caso.preparar(raiz_);
    const fs::path carpeta = raiz_ / caso.carpeta;
    // In either role, data or cache.
    for (bool es_la_de_datos : {true, false}) {
      const fs::path otra = raiz_ / "otra";
      auto listas =
          es_la_de_datos ? preparar_carpetas(carpeta, otra) : preparar_carpetas(otra, carpeta);
      ASSERT_FALSE(listas);
      EXPECT_EQ(listas.error().mensaje.rfind(carpeta.string(), 0), 0U) << listas.error().mensaje;
      EXPECT_NE(listas.error().mensaje.find(caso.motivo), std::string::npos)
          << listas.error().mensaje;
    }
  }
}

TEST_F(Carpetas, UnaCarpetaQueNoSePuedeEscribirDejaTrabajarEnMemoria) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root writes anywhere; the end-to-end test mounts one read-only";
  const fs::path datos = raiz_ / "datos";
  fs::create_directories(datos);
  escribir(datos / "cookies.sqlite", "dañado");
  fs::permissions(datos, fs::perms::owner_read | fs::perms::owner_exec);
  auto listas = preparar_carpetas(datos, raiz_ / "cache");
  fs::permissions(datos, fs::perms::owner_all);
  ASSERT_TRUE(listas) << listas.error().mensaje;
  EXPECT_EQ(listas->modo, shell::ModoDeDatos::en_memoria);
  // Nothing is moved in a folder the program may not write.
  EXPECT_TRUE(listas->apartados.empty());
  EXPECT_TRUE(fs::exists(datos / "cookies.sqlite"));
}

TEST_F(Carpetas, LosAlmacenesDanadosDeLasDosCarpetasSeApartan) {
  const fs::path datos = raiz_ / "datos";
  const fs::path cache = raiz_ / "cache";
  escribir(datos / "cookies.sqlite", std::string(4096, '\x5a'));
  escribir(datos / "vacia.db", "");
  escribir(datos / "deviceidhashsalts" / "1", "x");  // not a store: left alone
  escribir(cache / "HSTS" / "hsts-storage.sqlite", "corto");
  auto listas = preparar_carpetas(datos, cache);
  ASSERT_TRUE(listas) << listas.error().mensaje;
  std::vector<fs::path> apartados = listas->apartados;
  std::sort(apartados.begin(), apartados.end());
  EXPECT_EQ(apartados, (std::vector<fs::path>{cache / "HSTS/hsts-storage.sqlite.danado",
                                              datos / "cookies.sqlite.danado"}));
  EXPECT_TRUE(fs::exists(datos / "vacia.db"));
  EXPECT_TRUE(fs::exists(datos / "deviceidhashsalts" / "1"));
  auto otra_vez = preparar_carpetas(datos, cache);
  ASSERT_TRUE(otra_vez);
  EXPECT_TRUE(otra_vez->apartados.empty());
}

}  // namespace
}  // namespace velmor
