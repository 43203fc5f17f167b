/*
 * Checks how the user's answer about the microphone and notifications becomes a decision, and how
 * that answer survives on disk. The decisions are plain tables of inputs and results. The file
 * tests share a fixture whose ruta_ points into a data folder that does not exist until a test or
 * guardar_respuesta makes it. Content that cannot be read as an answer counts as sin_preguntar, so
 * a damaged file leads back to the question and not to a grant. RespuestaGuardada adds a
 * remembered answer on top, for runs that cannot or must not write.
 */
#include "desktop/consentimiento.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "config/ajustes.hpp"

namespace velmor::desktop {
namespace {

using R = RespuestaDelUsuario;
using D = DecisionDePermiso;

TEST(Captura, SoloElMicrofonoSePreguntaYSuRespuestaManda) {
  struct Caso {
    bool audio, video, pantalla;
    R guardada;
    D esperada;
  };
  // The stored answer counts only when audio is requested alone. Audio with video is refused as a
  // whole, not cut down to its audio part, and a request for nothing is refused too.
  const Caso casos[] = {
      {true, false, false, R::sin_preguntar, D::preguntar},
      {true, false, false, R::permitido, D::conceder},
      {true, false, false, R::denegado, D::denegar},
      // Never asked, whatever the user said about the microphone.
      {false, true, false, R::permitido, D::denegar},
      {true, true, false, R::permitido, D::denegar},
      {true, true, false, R::sin_preguntar, D::denegar},
      {false, false, true, R::permitido, D::denegar},
      {true, false, true, R::sin_preguntar, D::denegar},
      {false, false, false, R::sin_preguntar, D::denegar},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(decidir_captura(c.audio, c.video, c.pantalla, c.guardada), c.esperada)
        << "audio=" << c.audio << " video=" << c.video << " pantalla=" << c.pantalla
        << " guardada=" << static_cast<int>(c.guardada);
  }
}

TEST(Notificaciones, SoloElOrigenDeLaAplicacionSePreguntaYSuRespuestaManda) {
  const std::string aplicacion = "https://" + std::string(config::host_de_la_aplicacion);
  const std::pair<std::string, bool> direcciones[] = {
      {aplicacion + "/", true},
      {aplicacion + "/citas?dia=1#hoy", true},
      {aplicacion + ":443/", true},  // the default port is no port
      {"http://" + std::string(config::host_de_la_aplicacion) + "/", false},
      {aplicacion + ":8443/", false},
      {"https://www." + std::string(config::host_de_la_aplicacion) + "/", false},
      {"https://accounts.google.com/", false},
      {"velmor://localhost/index.html", false},
      {"", false},
      {"no es una dirección", false},
  };
  for (const auto& [direccion, esperada] : direcciones)
    EXPECT_EQ(es_de_la_aplicacion(direccion), esperada) << direccion;

  EXPECT_EQ(decidir_notificaciones(true, R::sin_preguntar), D::preguntar);
  EXPECT_EQ(decidir_notificaciones(true, R::permitido), D::conceder);
  EXPECT_EQ(decidir_notificaciones(true, R::denegado), D::denegar);
  // Another origin is denied even with permitido stored: the answer given to the application does
  // not carry over to other pages.
  for (const R guardada : {R::sin_preguntar, R::permitido, R::denegado})
    EXPECT_EQ(decidir_notificaciones(false, guardada), D::denegar);
}

// Gives each test a temporary folder of its own. The datos subfolder is left unmade, so a test can
// start from the state of a first run.
class FicheroDeLaRespuesta : public ::testing::Test {
 protected:
  void SetUp() override {
    g_autoptr(GError) error = nullptr;
    char* hecha = g_dir_make_tmp("velmor-consentimiento-XXXXXX", &error);
    ASSERT_NE(hecha, nullptr) << error->message;
    carpeta_ = hecha;
    // g_dir_make_tmp returns an allocated string that the caller owns; carpeta_ already holds a
    // copy.
    g_free(hecha);
    ruta_ = carpeta_ + "/datos/" + std::string(fichero_de_la_respuesta);
  }
  void TearDown() override {
    // Removes the tree whatever a test left in it, including a folder or a dangling link in the
    // file's place.
    const std::string orden = "rm -rf '" + carpeta_ + "'";
    ASSERT_EQ(std::system(orden.c_str()), 0);
  }
  // Plants raw bytes without going through guardar_respuesta, so a test can set up content that is
  // no answer. The explicit length lets a NUL byte inside the content reach the file.
  void escribir(const std::string& contenido) {
    g_mkdir_with_parents((carpeta_ + "/datos").c_str(), 0700);
    ASSERT_TRUE(g_file_set_contents(ruta_.c_str(), contenido.data(),
                                    static_cast<gssize>(contenido.size()), nullptr));
  }
  std::string carpeta_;
  std::string ruta_;
};

TEST_F(FicheroDeLaRespuesta, LoQueNoEsUnaRespuestaCuentaComoSinPreguntar) {
  EXPECT_EQ(leer_respuesta(ruta_), R::sin_preguntar);  // no folder, no file
  // White space around the word is ignored, but the word must match exactly, case included. Length
  // matters as well: "permitido" with 100 spaces is 109 bytes and is refused, although trimming
  // alone would leave a valid word. The explicit 10 keeps the NUL after the nine letters of
  // "permitido".
  const std::pair<std::string, R> casos[] = {
      {"permitido\n", R::permitido},
      {"denegado", R::denegado},
      {"  denegado \r\n", R::denegado},
      {"", R::sin_preguntar},
      {"permitid", R::sin_preguntar},
      {"PERMITIDO\n", R::sin_preguntar},
      {"permitido\ndenegado\n", R::sin_preguntar},
      {std::string("permitido\0", 10), R::sin_preguntar},
      {"\xff\xfe\x00\x01", R::sin_preguntar},
      {std::string(1 << 20, 'x'), R::sin_preguntar},
      {"permitido" + std::string(100, ' '), R::sin_preguntar},
  };
  for (const auto& [contenido, esperada] : casos) {
    escribir(contenido);
    // The message gives only the size, because one case is a megabyte long and others are not
    // printable.
    EXPECT_EQ(leer_respuesta(ruta_), esperada) << "contenido de " << contenido.size() << " bytes";
  }
}

TEST_F(FicheroDeLaRespuesta, UnaCarpetaOUnEnlaceRotoEnSuLugarNoEsUnaRespuesta) {
  // Makes a folder at the path of the answer itself, not just its parent.
  ASSERT_EQ(g_mkdir_with_parents(ruta_.c_str(), 0700), 0);
  EXPECT_EQ(leer_respuesta(ruta_), R::sin_preguntar);
  // Nor can an answer be written over it: the error says so and nothing crashes.
  EXPECT_FALSE(guardar_respuesta(ruta_, R::permitido));
  // The folder has to go first, since symlink fails when the name is already taken.
  ASSERT_EQ(g_rmdir(ruta_.c_str()), 0);
  ASSERT_EQ(symlink("/no/existe", ruta_.c_str()), 0);
  EXPECT_EQ(leer_respuesta(ruta_), R::sin_preguntar);
}

TEST_F(FicheroDeLaRespuesta, SeGuardaEnteraSoloParaElUsuarioYReemplazaLaAnterior) {
  // The folder does not exist yet: it is made.
  ASSERT_TRUE(guardar_respuesta(ruta_, R::permitido));
  EXPECT_EQ(leer_respuesta(ruta_), R::permitido);
  GStatBuf estado;
  ASSERT_EQ(g_stat(ruta_.c_str(), &estado), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(estado.st_mode & 0777, 0600U);

  // The old text is 30 bytes and the new one 9, so a write that did not replace the whole file
  // would leave a tail, which the exact comparison below would show.
  escribir("basura que no es una respuesta");
  ASSERT_TRUE(guardar_respuesta(ruta_, R::denegado));
  EXPECT_EQ(leer_respuesta(ruta_), R::denegado);
  g_autofree char* contenido = nullptr;
  ASSERT_TRUE(g_file_get_contents(ruta_.c_str(), &contenido, nullptr, nullptr));
  EXPECT_STREQ(contenido, "denegado\n");

  // No temporary file is left beside it.
  GDir* dir = g_dir_open((carpeta_ + "/datos").c_str(), 0, nullptr);
  ASSERT_NE(dir, nullptr);
  int ficheros = 0;
  // g_dir_read_name skips "." and "..", so a count of 1 is the answer's file alone.
  while (g_dir_read_name(dir) != nullptr)
    ++ficheros;
  g_dir_close(dir);
  EXPECT_EQ(ficheros, 1);

  // sin_preguntar is the lack of an answer and cannot be stored; the failed call leaves the
  // earlier answer untouched.
  EXPECT_FALSE(guardar_respuesta(ruta_, R::sin_preguntar));
  EXPECT_EQ(leer_respuesta(ruta_), R::denegado);
}

TEST_F(FicheroDeLaRespuesta, UnaCarpetaDeDatosImposibleDaUnErrorYNoUnaRespuesta) {
  // A file where the data folder should be.
  const std::string bloqueada = carpeta_ + "/fichero";
  // A path below a regular file can be neither made nor read, even by root, which a folder with
  // its permissions removed would not guarantee.
  ASSERT_TRUE(g_file_set_contents(bloqueada.c_str(), "x", 1, nullptr));
  const std::string ruta = bloqueada + "/" + std::string(fichero_de_la_respuesta);
  const auto hecho = guardar_respuesta(ruta, R::permitido);
  ASSERT_FALSE(hecho);
  // The failure has to carry a text, not just a false result.
  EXPECT_FALSE(hecho.error().mensaje.empty());
  EXPECT_EQ(leer_respuesta(ruta), R::sin_preguntar);
}

TEST_F(FicheroDeLaRespuesta, SinCarpetaEscribibleLaRespuestaValeSoloEstaSesion) {
  // A run kept in memory writes nothing, and still remembers the answer until it ends; a
  // folder that cannot be written gives the same.
  RespuestaGuardada en_memoria(ruta_, Guardado::en_memoria);
  // No file exists at this point, so the answer read back can only come from the object.
  en_memoria.guardar(R::permitido);
  EXPECT_EQ(en_memoria.leer(), R::permitido);
  EXPECT_FALSE(g_file_test(ruta_.c_str(), G_FILE_TEST_EXISTS));

  const std::string bloqueada = carpeta_ + "/fichero";
  ASSERT_TRUE(g_file_set_contents(bloqueada.c_str(), "x", 1, nullptr));
  RespuestaGuardada sin_carpeta(bloqueada + "/respuesta", Guardado::en_disco);
  // The write cannot succeed, as the parent is a regular file, yet the object must go on answering
  // denegado.
  sin_carpeta.guardar(R::denegado);
  EXPECT_EQ(sin_carpeta.leer(), R::denegado);

  // An answer an earlier run left on disk is read in either mode, and kept on disk when it can.
  escribir("denegado\n");
  EXPECT_EQ(RespuestaGuardada(ruta_, Guardado::en_memoria).leer(), R::denegado);
  RespuestaGuardada en_disco(ruta_, Guardado::en_disco);
  en_disco.guardar(R::permitido);
  // Reads the file directly: the object would give back its remembered answer even if nothing had
  // reached the disk.
  EXPECT_EQ(leer_respuesta(ruta_), R::permitido);
}

}  // namespace
}  // namespace velmor::desktop
