/*
 * Checks path helpers against tables of literal inputs and expected results: folding, joining,
 * resolving, splitting a path into its parts, and telling whether a settings text fixes a folder.
 * The working folder and the settings text are passed in as arguments, so the expected values need
 * no particular machine or user. Failures in the tables print the input, which tells the rows
 * apart.
 */
#include "shell/facultades/rutas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor::shell::rutas {
namespace {

TEST(Rutas, NormalizarPliegaPuntosYBarras) {
  // A trailing slash outlives the folding: in "a/../" the name and the ".." cancel, which leaves
  // "./", while "a/.." leaves ".". A relative path keeps each ".." that has no name before it to
  // cancel, so "a/../.." ends as "..".
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"", "."},          {".", "."},
      {"./", "./"},       {"/", "/"},
      {"//a//b", "/a/b"}, {"/a/./b/../c", "/a/c"},
      {"/../a", "/a"},  // nothing above the root
      {"a/../..", ".."},  {"../../a/b/../c", "../../a/c"},
      {"a/b/", "a/b/"},   {"a/..", "."},
      {"a/../", "./"},    {"/a/b/../../..", "/"},
  };
  for (const auto& [ruta, esperada] : casos)
    EXPECT_EQ(normalizar(ruta), esperada) << ruta;
}

TEST(Rutas, UnirYResolver) {
  EXPECT_EQ(unir(std::vector<std::string>{}), ".");
  EXPECT_EQ(unir(std::vector<std::string>{"", ""}), ".");
  EXPECT_EQ(unir(std::vector<std::string>{"/a", "b", "../c"}), "/a/c");
  EXPECT_EQ(unir(std::vector<std::string>{"a", "/b"}), "a/b");  // joining never restarts
  EXPECT_EQ(unir(std::vector<std::string>{"a/", "", "b/"}), "a/b/");

  // An absolute piece discards all before it, the working folder included, where `unir` would give
  // "a/b/c". The trailing slash is dropped too, except for the root itself.
  EXPECT_EQ(resolver(std::vector<std::string>{"a", "/b", "c"}, "/cwd"), "/b/c");
  EXPECT_EQ(resolver(std::vector<std::string>{"a", "b/"}, "/cwd"), "/cwd/a/b");
  EXPECT_EQ(resolver(std::vector<std::string>{}, "/cwd/"), "/cwd");
  EXPECT_EQ(resolver(std::vector<std::string>{"/"}, "/cwd"), "/");
  EXPECT_EQ(resolver(std::vector<std::string>{"../../.."}, "/a"), "/");
}

TEST(Rutas, PartesDeUnaRuta) {
  struct Caso {
    std::string ruta;
    std::string carpeta;
    std::string base;
    std::string extension;
  };
  // The extension runs from the last dot of the base name, but a dot that opens the name starts
  // none: ".oculto.conf" gives ".conf" and ".bashrc" nothing.
  const std::vector<Caso> casos = {
      {"/a/b.txt", "/a", "b.txt", ".txt"},
      {"/a/b/", "/a", "b", ""},
      {"a", ".", "a", ""},
      {"", ".", "", ""},
      {"/", "/", "", ""},
      {"/a", "/", "a", ""},
      {"a//b", "a", "b", ""},
      {"x/archivo.tar.gz", "x", "archivo.tar.gz", ".gz"},
      {".bashrc", ".", ".bashrc", ""},
      {"..", ".", "..", ""},
      {"a.", ".", "a.", "."},
      {"/d/.oculto.conf", "/d", ".oculto.conf", ".conf"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(carpeta(c.ruta), c.carpeta) << c.ruta;
    EXPECT_EQ(nombre_base(c.ruta), c.base) << c.ruta;
    EXPECT_EQ(extension(c.ruta), c.extension) << c.ruta;
  }
  EXPECT_EQ(nombre_base("/a/b.txt", ".txt"), "b");
  EXPECT_EQ(nombre_base("/a/.txt", ".txt"), ".txt");  // the suffix is not the whole name
  EXPECT_EQ(nombre_base("/a/b.txt", "x"), "b.txt");

  EXPECT_TRUE(es_absoluta("/x"));
  EXPECT_FALSE(es_absoluta("x/y"));
  EXPECT_FALSE(es_absoluta(""));
  EXPECT_FALSE(es_absoluta("~/x"));
}

TEST(Rutas, LaCarpetaDelEscritorioSoloCuentaSiElUsuarioLaFija) {
  // The name must match whole, and a line that turns the folder off does not stop a later one from
  // fixing it.
  const std::vector<std::pair<std::string, bool>> casos = {
      {"", false},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n", false},
      {"XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n", true},
      {"  XDG_DESKTOP_DIR=\"/datos/escritorio\"", true},
      {"# XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n", false},
      {"XDG_DESKTOP_DIRS=\"$HOME/x\"\n", false},
      // "$HOME" turns a folder off.
      {"XDG_DESKTOP_DIR=\"$HOME/\"\n", false},
      {"XDG_DESKTOP_DIR=\"$HOME\"\r\n", false},
      {"XDG_DESKTOP_DIR=\"\"\n", false},
      {"XDG_DESKTOP_DIR=\"$HOME\"\nXDG_DESKTOP_DIR=\"$HOME/E\"\n", true},
  };
  for (const auto& [texto, fijada] : casos)
    EXPECT_EQ(fija_la_carpeta(texto, "XDG_DESKTOP_DIR"), fijada) << texto;
}

}  // namespace
}  // namespace velmor::shell::rutas
