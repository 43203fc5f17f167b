// The image facility: images as resources.
//
//   new {rgba, width, height}           → the resource number; rgba holds width*height*4 bytes,
//                                         as a list of numbers 0..255 or as base64 text
//   from_bytes {bytes: [0..255]}        → the resource number of the decoded PNG or JPEG
//   from_path {path}                    → the same for a file, by absolute path; local pages
//                                         only, even if a grant ever said otherwise
//   rgba {rid}                          → the pixels as base64 text, rows top to bottom
//   size {rid}                          → {width, height}
//
// Only PNG and JPEG are decoded, recognised by their signatures, and an image is measured
// before it is decoded, so neither a huge picture nor an unexpected format reaches a decoder.
// A window's images share one byte budget (bytes_por_ventana); pixels travel as base64 text,
// a third larger than the bytes, where a list would be one JSON value per byte.
#include "shell/facultades/image.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <algorithm>
#include <any>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/facultades/argumentos.hpp"
#include "shell/facultades/estandar.hpp"
#include "shell/nucleo.hpp"

namespace velmor::shell {
namespace {

struct Formato {
  const char* tipo;  // gdk-pixbuf's loader name
  std::string_view firma;
};

constexpr std::array<Formato, 2> formatos = {{
    {"png", std::string_view("\x89PNG\r\n\x1a\n", 8)},
    {"jpeg", std::string_view("\xFF\xD8\xFF", 3)},
}};

// Whether the window has room for so many more bytes of pixels.
using Presupuesto = std::function<expected<void, Error>(std::uint64_t)>;

struct Medida {
  const Presupuesto* presupuesto = nullptr;
  bool demasiado_grande = false;
  std::string sin_sitio;  // why the window has no room for it
};

void al_conocer_tamano(GdkPixbufLoader* cargador, gint ancho, gint alto, gpointer datos) {
  auto* medida = static_cast<Medida*>(datos);
  const std::uint64_t bytes = static_cast<std::uint64_t>(ancho > 0 ? ancho : 0) *
                              static_cast<std::uint64_t>(alto > 0 ? alto : 0) * 4;
  if (ancho <= 0 || alto <= 0 || bytes > bytes_maximos_de_imagen) {
    medida->demasiado_grande = true;
  } else if (auto cabe = (*medida->presupuesto)(bytes); !cabe) {
    medida->sin_sitio = std::move(cabe).error().mensaje;
  } else {
    return;
  }
  // A zero size makes the loader stop before it allocates the pixels.
  gdk_pixbuf_loader_set_size(cargador, 0, 0);
}

expected<std::shared_ptr<Imagen>, Error> decodificar(std::string_view bytes,
                                                     const Presupuesto& presupuesto) {
  const Formato* formato = nullptr;
  for (const Formato& f : formatos) {
    if (bytes.starts_with(f.firma))
      formato = &f;
  }
  if (formato == nullptr)
    return unexpected(std::string("only PNG and JPEG images are read"));

  // Declared before the loader, so that it outlives the loader's size handler.
  Medida medida{&presupuesto};
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbufLoader) cargador = gdk_pixbuf_loader_new_with_type(formato->tipo, &error);
  if (cargador == nullptr) {
    const std::string mensaje = error != nullptr ? error->message : "no decoder";
    return unexpected("the image cannot be decoded here: " + mensaje);
  }
  g_signal_connect(cargador, "size-prepared", G_CALLBACK(al_conocer_tamano), &medida);
  g_autoptr(GError) error_al_escribir = nullptr;
  const bool escrito = gdk_pixbuf_loader_write(
      cargador, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error_al_escribir);
  g_autoptr(GError) error_al_cerrar = nullptr;
  const bool cerrado = gdk_pixbuf_loader_close(cargador, &error_al_cerrar);
  const std::string fallo = error_al_cerrar != nullptr ? error_al_cerrar->message : "";
  GdkPixbuf* leido = gdk_pixbuf_loader_get_pixbuf(cargador);
  if (medida.demasiado_grande) {
    return unexpected("the image is larger than " + std::to_string(bytes_maximos_de_imagen) +
                      " bytes of pixels");
  }
  if (!medida.sin_sitio.empty())
    return unexpected(std::move(medida.sin_sitio));
  if (!escrito || !cerrado || leido == nullptr)
    return unexpected("the image is damaged" + (fallo.empty() ? "" : ": " + fallo));
  g_autoptr(GdkPixbuf) rgba = gdk_pixbuf_add_alpha(leido, FALSE, 0, 0, 0);
  if (rgba == nullptr || gdk_pixbuf_get_bits_per_sample(rgba) != 8 ||
      gdk_pixbuf_get_n_channels(rgba) != 4) {
    return unexpected(std::string("the image's pixels are in an unexpected layout"));
  }
  auto imagen = std::make_shared<Imagen>();
  imagen->ancho = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
  imagen->alto = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
  const int paso = gdk_pixbuf_get_rowstride(rgba);
  const guint8* pixeles = gdk_pixbuf_read_pixels(rgba);
  const std::size_t fila = static_cast<std::size_t>(imagen->ancho) * 4;
  imagen->rgba.resize(fila * imagen->alto);
  for (std::uint32_t y = 0; y < imagen->alto; ++y) {
    std::memcpy(imagen->rgba.data() + y * fila, pixeles + static_cast<std::size_t>(y) * paso, fila);
  }
  return imagen;
}

// Strict base64 (RFC 4648, padded, no line breaks): GLib's own decoder skips what it does not
// know, so a mistyped text would become other pixels.
expected<std::vector<std::uint8_t>, Error> de_base64(const std::string& texto) {
  const auto es_del_alfabeto = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
  };
  const std::size_t relleno = texto.ends_with("==") ? 2 : texto.ends_with('=') ? 1 : 0;
  if (texto.size() % 4 != 0 ||
      !std::all_of(texto.begin(), texto.end() - static_cast<std::ptrdiff_t>(relleno),
                   es_del_alfabeto)) {
    return unexpected(std::string("base64 text was expected"));
  }
  std::vector<std::uint8_t> bytes;
  if (texto.empty())
    return bytes;
  gsize largo = 0;
  g_autofree guchar* crudo = g_base64_decode(texto.c_str(), &largo);
  bytes.assign(crudo, crudo + largo);
  return bytes;
}

Json numero_de_recurso(std::uint32_t id) {
  return Json::entero(id);
}

// Reads a file of at most bytes_maximos_de_fichero bytes.
expected<std::string, Error> leer_fichero(const std::string& ruta) {
  struct stat datos {};
  if (stat(ruta.c_str(), &datos) != 0 || !S_ISREG(datos.st_mode))
    return unexpected("there is no file " + ruta);
  const std::string grande =
      ruta + " is larger than " + std::to_string(bytes_maximos_de_fichero) + " bytes";
  if (static_cast<std::uint64_t>(datos.st_size) > bytes_maximos_de_fichero)
    return unexpected(grande);
  g_autofree char* contenido = nullptr;
  gsize largo = 0;
  if (!g_file_get_contents(ruta.c_str(), &contenido, &largo, nullptr))
    return unexpected(ruta + " cannot be read");
  if (largo > bytes_maximos_de_fichero)
    return unexpected(grande);
  return std::string(contenido, largo);
}

using HacerImagen = std::function<expected<std::shared_ptr<Imagen>, Error>()>;

// Decoding, reading a file and turning pixels into text take longer than a frame for a large
// image, so every command that does one of them runs it on a worker thread (TrabajoAparte): the
// arguments it needs go with it, and so does the window's budget as it stands, which nothing
// else can change meanwhile, since the bridge runs one call of a window at a time. What the work
// makes joins the window's resources once it is back.
class FacultadDeImagenes final : public Facultad {
 public:
  std::string_view nombre() const override { return "image"; }
  expected<void, Error> iniciar(Nucleo& nucleo) override {
    recursos_ = &tabla_de_recursos(nucleo);
    return {};
  }
  ResultadoDeComando invocar(std::string_view comando, const Json& argumentos,
                             ContextoDeLlamada& llamada) override {
    return despachar<FacultadDeImagenes>(*this, tabla, comando, argumentos, llamada);
  }

 private:
  Presupuesto presupuesto(ContextoDeLlamada& llamada) const {
    return [usados = recursos_->usados(llamada.ventana.etiqueta)](std::uint64_t bytes) {
      return cabe_en_el_presupuesto(usados, bytes);
    };
  }

  ResultadoDeComando hacer_aparte(ContextoDeLlamada& llamada, HacerImagen hacer) {
    llamada.aparte =
        TrabajoAparte{[hacer = std::move(hacer)]() -> expected<std::any, Error> {
                        VELMOR_TOMAR(imagen, hacer());
                        return std::any(std::move(imagen));
                      },
                      [this, etiqueta = llamada.ventana.etiqueta](
                          std::any hecha) -> expected<std::string, Error> {
                        auto imagen = std::any_cast<std::shared_ptr<Imagen>>(std::move(hecha));
                        VELMOR_TOMAR(id, recursos_->agregar(std::move(imagen), etiqueta));
                        return numero_de_recurso(id).serializar();
                      }};
    return Json::nulo();
  }

  ResultadoDeComando nueva(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(ancho, args.entero("width", 1, 1 << 16));
    VELMOR_TOMAR(alto, args.entero("height", 1, 1 << 16));
    const std::uint64_t bytes = static_cast<std::uint64_t>(ancho) * alto * 4;
    if (bytes > bytes_maximos_de_imagen) {
      return unexpected(args.error("width", "the image would be too large"));
    }
    VELMOR_COMPROBAR(recursos_->caben(llamada.ventana.etiqueta, bytes));
    return hacer_aparte(
        llamada,
        [argumentos = args.todos(), comando = std::string(llamada.comando), ancho, alto,
         bytes]() -> expected<std::shared_ptr<Imagen>, Error> {
          const Argumentos args(argumentos, comando);
          auto imagen = std::make_shared<Imagen>();
          imagen->ancho = static_cast<std::uint32_t>(ancho);
          imagen->alto = static_cast<std::uint32_t>(alto);
          if (const auto texto = args.miembro("rgba"); texto && texto->es_texto()) {
            auto decodificados = de_base64(texto->como_texto());
            if (!decodificados)
              return unexpected(args.error("rgba", decodificados.error().mensaje));
            imagen->rgba = std::move(*decodificados);
          } else {
            VELMOR_TOMAR(pixeles, args.lista_de_enteros("rgba", 0, 255));
            imagen->rgba.assign(pixeles.begin(), pixeles.end());
          }
          if (imagen->rgba.size() != bytes) {
            return unexpected(args.error("rgba", "width * height * 4 = " + std::to_string(bytes) +
                                                     " bytes were expected, not " +
                                                     std::to_string(imagen->rgba.size())));
          }
          return imagen;
        });
  }

  ResultadoDeComando de_bytes(const Argumentos& args, ContextoDeLlamada& llamada) {
    return hacer_aparte(
        llamada,
        [argumentos = args.todos(), comando = std::string(llamada.comando),
         presupuesto = presupuesto(llamada)]() -> expected<std::shared_ptr<Imagen>, Error> {
          VELMOR_TOMAR(lista, Argumentos(argumentos, comando).lista_de_enteros("bytes", 0, 255));
          const std::string bytes(lista.begin(), lista.end());
          return decodificar(bytes, presupuesto);
        });
  }

  ResultadoDeComando de_ruta(const Argumentos& args, ContextoDeLlamada& llamada) {
    // Reading a file by path is for the application's own pages; it stays refused to any
    // other origin even if a grant were ever widened by mistake.
    if (llamada.origen.tipo != config::TipoDeOrigen::local) {
      return unexpected(std::string(llamada.comando) + " reads files only for local pages");
    }
    VELMOR_TOMAR(ruta, args.texto("path"));
    if (ruta.empty() || ruta.front() != '/' || ruta.find('\0') != std::string::npos) {
      return unexpected(args.error("path", "an absolute path was expected"));
    }
    return hacer_aparte(
        llamada,
        [ruta, presupuesto = presupuesto(llamada)]() -> expected<std::shared_ptr<Imagen>, Error> {
          VELMOR_TOMAR(contenido, leer_fichero(ruta));
          return decodificar(contenido, presupuesto);
        });
  }

  expected<std::shared_ptr<Imagen>, Error> imagen_de(const Argumentos& args,
                                                     ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(id, args.entero("rid", 1, UINT32_MAX));
    auto imagen =
        recursos_->buscar<Imagen>(static_cast<std::uint32_t>(id), llamada.ventana.etiqueta);
    if (!imagen)
      return unexpected("there is no image " + std::to_string(id));
    return imagen;
  }

  // The pixels as a JSON string, written straight: base64 needs no escaping, and a 64 MiB image
  // makes 89 million characters, which no JSON value needs to hold on the way.
  ResultadoDeComando pixeles(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(imagen, imagen_de(args, llamada));
    llamada.aparte = TrabajoAparte{
        [imagen = std::shared_ptr<const Imagen>(std::move(imagen))]() -> expected<std::any, Error> {
          g_autofree char* base64 = g_base64_encode(imagen->rgba.data(), imagen->rgba.size());
          std::string texto;
          const std::size_t largo = std::strlen(base64);
          texto.reserve(largo + 2);
          texto += '"';
          texto.append(base64, largo);
          texto += '"';
          return std::any(std::move(texto));
        },
        [](std::any texto) -> expected<std::string, Error> {
          return std::any_cast<std::string>(std::move(texto));
        }};
    return Json::nulo();
  }

  ResultadoDeComando tamano(const Argumentos& args, ContextoDeLlamada& llamada) {
    VELMOR_TOMAR(imagen, imagen_de(args, llamada));
    return Json::objeto(
        {{"width", Json::entero(imagen->ancho)}, {"height", Json::entero(imagen->alto)}});
  }

  static const TablaDeComandos<FacultadDeImagenes, config::comandos::Image> tabla;

  TablaDeRecursos* recursos_ = nullptr;
};

using C = config::comandos::Image;
const TablaDeComandos<FacultadDeImagenes, C> FacultadDeImagenes::tabla = {{
    {C::new_, &FacultadDeImagenes::nueva},
    {C::from_bytes, &FacultadDeImagenes::de_bytes},
    {C::from_path, &FacultadDeImagenes::de_ruta},
    {C::rgba, &FacultadDeImagenes::pixeles},
    {C::size, &FacultadDeImagenes::tamano},
}};

}  // namespace

std::unique_ptr<Facultad> crear_facultad_de_imagenes() {
  return std::make_unique<FacultadDeImagenes>();
}

}  // namespace velmor::shell
