#include "config/capacidades.hpp"

#include <algorithm>
#include <utility>

#include "config/ajustes.hpp"

namespace velmor::config {
namespace {

// ---------------------------------------------------------------------------------------------
// UTF-8 for the glob patterns.

struct Caracter {
  char32_t valor;
  std::size_t largo;
  bool valido;
};

// A byte that does not start a valid UTF-8 sequence stands for itself, mapped above the
// code-point range so that it can never equal a real character.
constexpr Caracter byte_suelto(unsigned char byte) {
  return {static_cast<char32_t>(0x110000 + byte), 1, false};
}

Caracter leer_caracter(std::string_view texto, std::size_t posicion) {
  const auto primero = static_cast<unsigned char>(texto[posicion]);
  if (primero < 0x80)
    return {primero, 1, true};
  std::size_t largo = 0;
  char32_t valor = 0;
  char32_t minimo = 0;
  if ((primero & 0xE0) == 0xC0) {
    largo = 2, valor = primero & 0x1F, minimo = 0x80;
  } else if ((primero & 0xF0) == 0xE0) {
    largo = 3, valor = primero & 0x0F, minimo = 0x800;
  } else if ((primero & 0xF8) == 0xF0) {
    largo = 4, valor = primero & 0x07, minimo = 0x10000;
  } else {
    return byte_suelto(primero);
  }
  if (posicion + largo > texto.size())
    return byte_suelto(primero);
  for (std::size_t k = 1; k < largo; ++k) {
    const auto siguiente = static_cast<unsigned char>(texto[posicion + k]);
    if ((siguiente & 0xC0) != 0x80)
      return byte_suelto(primero);
    valor = (valor << 6) | (siguiente & 0x3F);
  }
  // Overlong forms and surrogates are not characters; refusing them keeps one spelling per
  // character, so a byte-wise literal comparison agrees with a character-wise one.
  if (valor < minimo || valor > 0x10FFFF || (valor >= 0xD800 && valor <= 0xDFFF)) {
    return byte_suelto(primero);
  }
  return {valor, largo, true};
}

// ---------------------------------------------------------------------------------------------
// Resolving a permission set into command names.

struct Resolucion {
  std::vector<std::string> permitidos;
  std::vector<std::string> denegados;
};

// Sets may name sets of other facilities; a cycle among them would otherwise never end.
constexpr int profundidad_maxima = 8;

expected<void, Error> resolver(const CatalogoDePermisos& catalogo, std::string_view clave,
                               std::string_view identificador, int profundidad,
                               Resolucion& resolucion);

expected<void, Error> resolver_referencia(const CatalogoDePermisos& catalogo,
                                          std::string_view clave_actual,
                                          std::string_view referencia, int profundidad,
                                          Resolucion& resolucion) {
  const auto dos_puntos = referencia.rfind(':');
  if (dos_puntos == std::string_view::npos) {
    return resolver(catalogo, clave_actual, referencia, profundidad, resolucion);
  }
  return resolver(catalogo, referencia.substr(0, dos_puntos), referencia.substr(dos_puntos + 1),
                  profundidad, resolucion);
}

expected<void, Error> resolver(const CatalogoDePermisos& catalogo, std::string_view clave,
                               std::string_view identificador, int profundidad,
                               Resolucion& resolucion) {
  const std::string nombre = std::string(clave) + ":" + std::string(identificador);
  if (profundidad > profundidad_maxima) {
    return unexpected("permission sets nest too deeply at " + nombre);
  }
  const auto entrada = catalogo.find(clave);
  if (entrada == catalogo.end())
    return unexpected("unknown permission " + nombre);
  const PermisosDeFacultad& facultad = entrada->second;

  const ConjuntoDePermisos* conjunto = nullptr;
  if (identificador == conjunto_por_defecto) {
    conjunto = &facultad.por_defecto;
  } else if (const auto otro = facultad.otros_conjuntos.find(identificador);
             otro != facultad.otros_conjuntos.end()) {
    conjunto = &otro->second;
  }
  if (conjunto != nullptr) {
    for (const std::string& referencia : conjunto->permisos) {
      VELMOR_COMPROBAR(
          resolver_referencia(catalogo, clave, referencia, profundidad + 1, resolucion));
    }
    return {};
  }

  const Permiso* permiso = facultad.buscar(identificador);
  if (permiso == nullptr)
    return unexpected("unknown permission " + nombre);
  // A grant of this build carries no scope, so a scoped permission cannot be granted faithfully.
  if (permiso->ambito.has_value()) {
    return unexpected("permission " + nombre + " carries a scope, which grants here cannot apply");
  }
  for (const std::string& comando : permiso->permite) {
    resolucion.permitidos.push_back(nombre_de_comando(clave, comando));
  }
  for (const std::string& comando : permiso->deniega) {
    resolucion.denegados.push_back(nombre_de_comando(clave, comando));
  }
  return {};
}

// One grant per command: the granted window patterns, parsed anew for each.
expected<Concesion, Error> concesion_local() {
  Concesion concesion;
  for (const std::string_view patron : ventanas_concedidas) {
    VELMOR_TOMAR(leido, PatronGlob::leer(patron));
    concesion.ventanas.push_back(std::move(leido));
  }
  concesion.origen = TipoDeOrigen::local;
  return concesion;
}

expected<void, Error> llenar_tabla(const std::vector<std::string>& nombres,
                                   TablaDeConcesiones& tabla) {
  for (const std::string& nombre : nombres) {
    auto [posicion, nuevo] = tabla.try_emplace(nombre);
    if (!nuevo)
      continue;
    VELMOR_TOMAR(concesion, concesion_local());
    posicion->second.push_back(std::move(concesion));
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string nombre_de_comando(std::string_view clave_de_facultad, std::string_view comando) {
  std::string_view facultad = clave_de_facultad;
  if (facultad.starts_with(prefijo_del_nucleo))
    facultad.remove_prefix(prefijo_del_nucleo.size());
  std::string nombre;
  nombre.reserve(prefijo_de_comando.size() + facultad.size() + 1 + comando.size());
  nombre.append(prefijo_de_comando).append(facultad);
  nombre.push_back(separador_de_comando);
  nombre.append(comando);
  return nombre;
}

std::string identificador_de_permiso(Efecto efecto, std::string_view comando) {
  std::string identificador = efecto == Efecto::permitir ? "allow-" : "deny-";
  for (const char c : comando)
    identificador.push_back(c == '_' ? '-' : c);
  return identificador;
}

// ---------------------------------------------------------------------------------------------

expected<PatronGlob, Error> PatronGlob::leer(std::string_view texto) {
  PatronGlob patron;
  patron.texto_ = std::string(texto);
  const auto error = [&](std::string_view motivo) {
    return unexpected("invalid glob pattern \"" + std::string(texto) +
                      "\": " + std::string(motivo));
  };
  const auto literal = [&](std::size_t posicion) -> expected<std::size_t, Error> {
    const Caracter caracter = leer_caracter(texto, posicion);
    if (!caracter.valido)
      return error("not valid UTF-8");
    for (std::size_t k = 0; k < caracter.largo; ++k) {
      patron.elementos_.push_back(
          {Tipo::byte, false, static_cast<std::uint8_t>(texto[posicion + k]), 0, 0});
    }
    return caracter.largo;
  };

  std::size_t i = 0;
  while (i < texto.size()) {
    const char c = texto[i];
    if (c == '*') {
      // Runs of stars match what one star matches.
      if (patron.elementos_.empty() || patron.elementos_.back().tipo != Tipo::cualquier_secuencia) {
        patron.elementos_.push_back({Tipo::cualquier_secuencia, false, 0, 0, 0});
      }
      ++i;
    } else if (c == '?') {
      patron.elementos_.push_back({Tipo::un_caracter, false, 0, 0, 0});
      ++i;
    } else if (c == '\\') {
      if (i + 1 == texto.size())
        return error("ends with an escape");
      VELMOR_TOMAR(largo, literal(i + 1));
      i += 1 + largo;
    } else if (c == '[') {
      std::size_t j = i + 1;
      const bool negada = j < texto.size() && texto[j] == '!';
      if (negada)
        ++j;
      const auto desde = static_cast<std::uint32_t>(patron.rangos_.size());
      bool primero = true;
      while (true) {
        if (j >= texto.size())
          return error("unclosed character class");
        if (texto[j] == ']' && !primero) {
          ++j;
          break;
        }
        const Caracter inicio = leer_caracter(texto, j);
        if (!inicio.valido)
          return error("not valid UTF-8");
        j += inicio.largo;
        char32_t fin = inicio.valor;
        if (j + 1 < texto.size() && texto[j] == '-' && texto[j + 1] != ']') {
          const Caracter ultimo = leer_caracter(texto, j + 1);
          if (!ultimo.valido)
            return error("not valid UTF-8");
          if (ultimo.valor < inicio.valor)
            return error("character range out of order");
          fin = ultimo.valor;
          j += 1 + ultimo.largo;
        }
        patron.rangos_.push_back({inicio.valor, fin});
        primero = false;
      }
      patron.elementos_.push_back(
          {Tipo::clase, negada, 0, desde, static_cast<std::uint32_t>(patron.rangos_.size())});
      i = j;
    } else {
      VELMOR_TOMAR(largo, literal(i));
      i += largo;
    }
  }
  return patron;
}

bool PatronGlob::en_clase(const Elemento& clase, char32_t caracter) const {
  bool dentro = false;
  for (std::uint32_t r = clase.desde; r < clase.hasta && !dentro; ++r) {
    dentro = rangos_[r].primero <= caracter && caracter <= rangos_[r].ultimo;
  }
  return dentro != clase.negada;
}

// Left to right, remembering only the last star: the stretch after it is matched without
// choices, so retrying it one character further on is enough, and the cost stays linear in
// the text for patterns with at most one star.
bool PatronGlob::coincide(std::string_view texto) const {
  constexpr std::size_t ninguna = static_cast<std::size_t>(-1);
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t estrella = ninguna;
  std::size_t tras_la_estrella = 0;
  const std::size_t m = elementos_.size();
  while (t < texto.size()) {
    if (p < m) {
      const Elemento& elemento = elementos_[p];
      switch (elemento.tipo) {
        case Tipo::byte:
          if (static_cast<std::uint8_t>(texto[t]) == elemento.byte) {
            ++p, ++t;
            continue;
          }
          break;
        case Tipo::un_caracter:
          t += leer_caracter(texto, t).largo;
          ++p;
          continue;
        case Tipo::clase: {
          const Caracter caracter = leer_caracter(texto, t);
          if (en_clase(elemento, caracter.valor)) {
            ++p, t += caracter.largo;
            continue;
          }
          break;
        }
        case Tipo::cualquier_secuencia:
          estrella = p++;
          tras_la_estrella = t;
          continue;
      }
    }
    if (estrella == ninguna)
      return false;
    tras_la_estrella += leer_caracter(texto, tras_la_estrella).largo;
    t = tras_la_estrella;
    p = estrella + 1;
  }
  while (p < m && elementos_[p].tipo == Tipo::cualquier_secuencia)
    ++p;
  return p == m;
}

// ---------------------------------------------------------------------------------------------

Origen clasificar_origen(std::string_view origen_serializado, std::string_view direccion) {
  return Origen{
      origen_serializado == origen_privado ? TipoDeOrigen::local : TipoDeOrigen::remoto,
      direccion.empty() ? origen_serializado : direccion,
  };
}

bool Concesion::coincide(std::string_view ventana, std::string_view vista_web,
                         const Origen& llamada) const {
  if (origen != llamada.tipo)
    return false;
  if (origen == TipoDeOrigen::remoto &&
      !(direcciones.has_value() && direcciones->coincide(llamada.direccion))) {
    return false;
  }
  const auto coincide_con = [](std::string_view etiqueta) {
    return [etiqueta](const PatronGlob& patron) { return patron.coincide(etiqueta); };
  };
  return std::any_of(vistas_web.begin(), vistas_web.end(), coincide_con(vista_web)) ||
         std::any_of(ventanas.begin(), ventanas.end(), coincide_con(ventana));
}

void ConcesionesQueCoinciden::agregar(const Concesion* concesion) {
  if (cuenta_ < en_linea) {
    en_linea_[cuenta_++] = concesion;
    return;
  }
  if (cuenta_ == en_linea)
    desbordadas_.assign(en_linea_.begin(), en_linea_.end());
  desbordadas_.push_back(concesion);
  ++cuenta_;
}

const Permiso* PermisosDeFacultad::buscar(std::string_view identificador) const {
  const auto encontrado = std::find_if(permisos.begin(), permisos.end(), [&](const Permiso& p) {
    return p.identificador == identificador;
  });
  return encontrado == permisos.end() ? nullptr : &*encontrado;
}

CatalogoDePermisos catalogo_de_permisos() {
  CatalogoDePermisos catalogo;
  PermisosDeFacultad nucleo;
  nucleo.por_defecto.identificador = std::string(conjunto_por_defecto);

  for (const DatosDeFacultad& datos : facultades) {
    PermisosDeFacultad facultad;
    facultad.por_defecto.identificador = std::string(conjunto_por_defecto);
    facultad.permisos.reserve(2 * datos.comandos.size() + datos.permisos_con_ambito.size());
    for (std::size_t i = 0; i < datos.comandos.size(); ++i) {
      const std::string_view comando = datos.comandos[i];
      const std::string permitir = identificador_de_permiso(Efecto::permitir, comando);
      if (i < datos.en_el_conjunto_por_defecto)
        facultad.por_defecto.permisos.push_back(permitir);
      facultad.permisos.push_back({permitir, {std::string(comando)}, {}, std::nullopt});
      facultad.permisos.push_back(
          {identificador_de_permiso(Efecto::denegar, comando), {}, {std::string(comando)}, {}});
    }
    for (const DatosDePermisoConAmbito& con_ambito : datos.permisos_con_ambito) {
      Ambito ambito;
      for (const std::string_view valor : con_ambito.permitidos) {
        ambito.permitidos.push_back({{std::string(con_ambito.campo), std::string(valor)}});
      }
      facultad.permisos.push_back({std::string(con_ambito.identificador), {}, {}, ambito});
      facultad.por_defecto.permisos.emplace_back(con_ambito.identificador);
    }
    if (datos.clave.starts_with(prefijo_del_nucleo)) {
      nucleo.por_defecto.permisos.push_back(std::string(datos.clave) + ":" +
                                            std::string(conjunto_por_defecto));
    }
    catalogo.emplace(std::string(datos.clave), std::move(facultad));
  }
  catalogo.emplace(std::string(clave_del_nucleo), std::move(nucleo));
  return catalogo;
}

// ---------------------------------------------------------------------------------------------

namespace {

// A page may send a name of any length; the message carries a readable piece of it.
std::string nombre_para_mostrar(std::string_view nombre) {
  if (nombre.size() <= largo_maximo_de_nombre)
    return std::string(nombre);
  std::size_t corte = largo_mostrado_de_un_nombre_largo;
  // Back to the start of a UTF-8 character: continuation bytes are 10xxxxxx.
  while (corte > 0 && (static_cast<unsigned char>(nombre[corte]) & 0xC0) == 0x80)
    --corte;
  return std::string(nombre.substr(0, corte)) + "\u2026";
}

}  // namespace

std::string Rechazo::mensaje() const {
  const std::string nombre = nombre_para_mostrar(sujeto);
  switch (motivo) {
    case MotivoDeRechazo::no_permitido:
      return "Command " + nombre + " not allowed by ACL";
    case MotivoDeRechazo::facultad_no_encontrada:
      return "plugin " + nombre + " not found";
    case MotivoDeRechazo::comando_no_encontrado:
      return "Command " + nombre + " not found";
  }
  return "Command " + nombre + " not allowed by ACL";
}

ConcesionesQueCoinciden Capacidades::comprobar_acceso(std::string_view comando,
                                                      std::string_view ventana,
                                                      std::string_view vista_web,
                                                      const Origen& origen) const {
  ConcesionesQueCoinciden coincidentes;
  if (const auto denegado = comandos_denegados.find(comando);
      denegado != comandos_denegados.end()) {
    for (const Concesion& concesion : denegado->second) {
      if (concesion.coincide(ventana, vista_web, origen))
        return coincidentes;
    }
  }
  const auto permitido = comandos_permitidos.find(comando);
  if (permitido == comandos_permitidos.end())
    return coincidentes;
  for (const Concesion& concesion : permitido->second) {
    if (concesion.coincide(ventana, vista_web, origen))
      coincidentes.agregar(&concesion);
  }
  return coincidentes;
}

DecisionDeLlamada Capacidades::decidir_llamada(std::string_view nombre, std::string_view ventana,
                                               std::string_view vista_web, const Origen& origen,
                                               ConsultaDeFacultad es_facultad_registrada) const {
  if (!nombre.starts_with(prefijo_de_comando)) {
    // The program defines no commands of its own.
    return Rechazo{MotivoDeRechazo::comando_no_encontrado, nombre};
  }
  if (nombre != comando_de_datos_del_canal &&
      comprobar_acceso(nombre, ventana, vista_web, origen).empty()) {
    return Rechazo{MotivoDeRechazo::no_permitido, nombre};
  }
  const std::string_view resto = nombre.substr(prefijo_de_comando.size());
  const auto separador = resto.find(separador_de_comando);
  // Every name that passes the table is well formed; this guards against a table that one day
  // holds a name that is not.
  if (separador == std::string_view::npos || separador == 0) {
    return Rechazo{MotivoDeRechazo::no_permitido, nombre};
  }
  const std::string_view facultad = resto.substr(0, separador);
  if (!es_facultad_registrada(facultad)) {
    return Rechazo{MotivoDeRechazo::facultad_no_encontrada, facultad};
  }
  return PasarALaFacultad{facultad, resto.substr(separador + 1)};
}

expected<Capacidades, Error> producir_capacidades() {
  Capacidades capacidades;
  capacidades.catalogo_de_permisos = catalogo_de_permisos();

  Resolucion resolucion;
  const auto dos_puntos = conjunto_concedido.rfind(':');
  VELMOR_COMPROBAR(resolver(capacidades.catalogo_de_permisos,
                            conjunto_concedido.substr(0, dos_puntos),
                            conjunto_concedido.substr(dos_puntos + 1), 0, resolucion));

  VELMOR_COMPROBAR(llenar_tabla(resolucion.permitidos, capacidades.comandos_permitidos));
  VELMOR_COMPROBAR(llenar_tabla(resolucion.denegados, capacidades.comandos_denegados));
  return capacidades;
}

}  // namespace velmor::config
