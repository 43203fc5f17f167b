// The path facility: the application's folders, named after its identifier, and path text.
//
//   resolve_directory {directory, path?}  → the folder's absolute path, `path` joined to it
//   resolve_external_bin                  → rejected: the application bundles no programs
//   resolve {paths: [string]}             → absolute, normalised
//   normalize {path}, join {paths}, dirname {path}, extname {path},
//   basename {path, ext?}, is_absolute {path}
//
// The folders follow the XDG layout GLib reads: "appData" is the user's data folder followed
// by the identifier, "appLog" is "logs" inside it, and so on. A folder the user has not set
// up (a special folder with no entry in user-dirs.dirs) is an error, not a guess.
#include <glib.h>

#include <array>
#include <string>

#include "shell/facultades/argumentos.hpp"
#include "shell/facultades/estandar.hpp"
#include "shell/facultades/rutas.hpp"
#include "shell/nucleo.hpp"

namespace velmor::shell {
namespace {

enum class Base {
  datos,
  configuracion,
  cache,
  ejecucion,
  temporal,
  personal,
  especial,          // one of the user's special folders
  de_la_aplicacion,  // a base folder followed by the identifier
  sin_carpeta,       // none on this desktop
};

struct Carpeta {
  std::string_view nombre;
  Base base;
  Base base_de_la_aplicacion = Base::sin_carpeta;  // for de_la_aplicacion
  GUserDirectory especial = G_USER_N_DIRECTORIES;
  std::string_view debajo = {};  // a sub-folder after all that
  std::string_view motivo = {};  // why there is none
};

constexpr std::array<Carpeta, 23> carpetas = {{
    {"audio", Base::especial, Base::sin_carpeta, G_USER_DIRECTORY_MUSIC},
    {"cache", Base::cache},
    {"config", Base::configuracion},
    {"data", Base::datos},
    {"localData", Base::datos},
    {"desktop", Base::especial, Base::sin_carpeta, G_USER_DIRECTORY_DESKTOP},
    {"document", Base::especial, Base::sin_carpeta, G_USER_DIRECTORY_DOCUMENTS},
    {"download", Base::especial, Base::sin_carpeta, G_USER_DIRECTORY_DOWNLOAD},
    {"executable", Base::personal, Base::sin_carpeta, G_USER_N_DIRECTORIES, ".local/bin"},
    {"font", Base::datos, Base::sin_carpeta, G_USER_N_DIRECTORIES, "fonts"},
    {"home", Base::personal},
    {"picture", Base::especial, Base::sin_carpeta, G_USER_DIRECTORY_PICTURES},
    {"public", Base::especial, Base::sin_carpeta, G_USER_DIRECTORY_PUBLIC_SHARE},
    {"runtime", Base::ejecucion},
    {"template", Base::especial, Base::sin_carpeta, G_USER_DIRECTORY_TEMPLATES},
    {"video", Base::especial, Base::sin_carpeta, G_USER_DIRECTORY_VIDEOS},
    {"resource",
     Base::sin_carpeta,
     Base::sin_carpeta,
     G_USER_N_DIRECTORIES,
     {},
     "the application has no resource folder: its files are compiled into the program"},
    {"temp", Base::temporal},
    {"appConfig", Base::de_la_aplicacion, Base::configuracion},
    {"appData", Base::de_la_aplicacion, Base::datos},
    {"appLocalData", Base::de_la_aplicacion, Base::datos},
    {"appCache", Base::de_la_aplicacion, Base::cache},
    {"appLog", Base::de_la_aplicacion, Base::datos, G_USER_N_DIRECTORIES, "logs"},
}};

std::string texto_o_vacio(const char* texto) {
  return texto == nullptr ? "" : texto;
}

std::string carpeta_base(Base base) {
  switch (base) {
    case Base::datos:
      return texto_o_vacio(g_get_user_data_dir());
    case Base::configuracion:
      return texto_o_vacio(g_get_user_config_dir());
    case Base::cache:
      return texto_o_vacio(g_get_user_cache_dir());
    case Base::ejecucion:
      return texto_o_vacio(g_get_user_runtime_dir());
    case Base::temporal:
      return texto_o_vacio(g_get_tmp_dir());
    case Base::personal:
      return texto_o_vacio(g_get_home_dir());
    default:
      return "";
  }
}

// Whether the user's own user-dirs.dirs sets the desktop folder. GLib reads the same file.
bool escritorio_fijado() {
  g_autofree char* ruta = g_build_filename(g_get_user_config_dir(), "user-dirs.dirs", nullptr);
  g_autofree char* texto = nullptr;
  gsize largo = 0;
  if (!g_file_get_contents(ruta, &texto, &largo, nullptr))
    return false;
  return rutas::fija_la_carpeta(std::string_view(texto, largo), "XDG_DESKTOP_DIR");
}

class FacultadDeRutas final : public Facultad {
 public:
  std::string_view nombre() const override { return "path"; }
  expected<void, Error> iniciar(Nucleo& nucleo) override {
    identificador_ = nucleo.contexto().ajustes.identificador;
    return {};
  }
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override {
    return despachar<FacultadDeRutas>(*this, tabla, comando, argumentos, llamada);
  }

 private:
  ResultadoDeComando resolver_carpeta(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(nombre, args.texto("directory"));
    VELMOR_TOMAR(ruta, args.texto_opcional("path"));
    const Carpeta* carpeta = nullptr;
    for (const Carpeta& c : carpetas) {
      if (c.nombre == nombre)
        carpeta = &c;
    }
    if (carpeta == nullptr) {
      std::string conocidas;
      for (const Carpeta& c : carpetas) {
        if (!conocidas.empty())
          conocidas += ", ";
        conocidas += c.nombre;
      }
      return unexpected(args.error(
          "directory", "unknown folder \"" + nombre + "\"; one of " + conocidas + " was expected"));
    }
    std::string base;
    switch (carpeta->base) {
      case Base::sin_carpeta:
        return sin_sentido_aqui(llamada, carpeta->motivo);
      case Base::especial: {
        const char* especial = g_get_user_special_dir(carpeta->especial);
        // Where the user has set no desktop folder, GLib answers ~/Desktop anyway; that is a
        // guess, and a page would write where the user never looks.
        if (carpeta->especial == G_USER_DIRECTORY_DESKTOP && !escritorio_fijado())
          especial = nullptr;
        if (especial == nullptr) {
          return unexpected("the user's " + nombre + " folder is not set up on this desktop");
        }
        base = especial;
        break;
      }
      case Base::de_la_aplicacion:
        base = carpeta_base(carpeta->base_de_la_aplicacion) + "/" + identificador_;
        break;
      default:
        base = carpeta_base(carpeta->base);
    }
    if (base.empty())
      return unexpected("the " + nombre + " folder is not known on this desktop");
    const std::string partes[] = {base, std::string(carpeta->debajo), ruta.value_or("")};
    return Json::texto(rutas::unir(partes));
  }

  ResultadoDeComando resolver_programa(const Argumentos&, ContextoDeLlamada& llamada) {
    return sin_sentido_aqui(llamada, "the application bundles no external programs");
  }

  ResultadoDeComando resolver(const Argumentos& args, ContextoDeLlamada&) {
    VELMOR_TOMAR(partes, args.lista_de_textos("paths"));
    g_autofree char* actual = g_get_current_dir();
    return Json::texto(rutas::resolver(partes, actual));
  }

  ResultadoDeComando normalizar(const Argumentos& args, ContextoDeLlamada&) {
    VELMOR_TOMAR(ruta, args.texto("path"));
    return Json::texto(rutas::normalizar(ruta));
  }

  ResultadoDeComando unir(const Argumentos& args, ContextoDeLlamada&) {
    VELMOR_TOMAR(partes, args.lista_de_textos("paths"));
    return Json::texto(rutas::unir(partes));
  }

  ResultadoDeComando carpeta(const Argumentos& args, ContextoDeLlamada&) {
    VELMOR_TOMAR(ruta, args.texto("path"));
    return Json::texto(rutas::carpeta(ruta));
  }

  ResultadoDeComando extension(const Argumentos& args, ContextoDeLlamada&) {
    VELMOR_TOMAR(ruta, args.texto("path"));
    return Json::texto(rutas::extension(ruta));
  }

  ResultadoDeComando nombre_base(const Argumentos& args, ContextoDeLlamada&) {
    VELMOR_TOMAR(ruta, args.texto("path"));
    VELMOR_TOMAR(sufijo, args.texto_opcional("ext"));
    return Json::texto(rutas::nombre_base(ruta, sufijo.value_or("")));
  }

  ResultadoDeComando es_absoluta(const Argumentos& args, ContextoDeLlamada&) {
    VELMOR_TOMAR(ruta, args.texto("path"));
    return Json::booleano(rutas::es_absoluta(ruta));
  }

  static const TablaDeComandos<FacultadDeRutas, config::comandos::Path> tabla;

  std::string identificador_;
};

using C = config::comandos::Path;
const TablaDeComandos<FacultadDeRutas, C> FacultadDeRutas::tabla = {{
    {C::resolve_directory, &FacultadDeRutas::resolver_carpeta},
    {C::resolve_external_bin, &FacultadDeRutas::resolver_programa},
    {C::resolve, &FacultadDeRutas::resolver},
    {C::normalize, &FacultadDeRutas::normalizar},
    {C::join, &FacultadDeRutas::unir},
    {C::dirname, &FacultadDeRutas::carpeta},
    {C::extname, &FacultadDeRutas::extension},
    {C::basename, &FacultadDeRutas::nombre_base},
    {C::is_absolute, &FacultadDeRutas::es_absoluta},
}};
}  // namespace

std::unique_ptr<Facultad> crear_facultad_de_rutas() {
  return std::make_unique<FacultadDeRutas>();
}

}  // namespace velmor::shell
