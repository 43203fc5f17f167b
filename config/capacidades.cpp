/*
 * Turns the one permission set granted to pages into two tables, the commands allowed and the
 * commands denied, and judges each page call against them. Building comes first: the set is
 * followed recursively through the catalogue down to single permissions, and their command names
 * become the table keys, each holding a grant for local content in the granted windows. At run
 * time a call's origin is classified, its name is looked up in both tables with denials taking
 * precedence, and the answer is either the facility and command to run or a refusal that can word
 * its own message.
 */
#include "config/capacidades.hpp"

#include <algorithm>
#include <utility>

#include "config/ajustes.hpp"

namespace velmor::config {
namespace {

// ---------------------------------------------------------------------------------------------
// Resolving a permission set into command names.

struct Resolucion {
  // Full command names in the order they were resolved. Two sets may reach the same permission, so
  // repeats can occur here; llenar_tabla drops them.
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
  // The last colon separates key from identifier, so "a:b:c" means identifier "c" under key "a:b".
  // A reference without a colon stays within the facility whose set named it.
  const auto dos_puntos = referencia.rfind(':');
  if (dos_puntos == std::string_view::npos) {
    return resolver(catalogo, clave_actual, referencia, profundidad, resolucion);
  }
  return resolver(catalogo, referencia.substr(0, dos_puntos), referencia.substr(dos_puntos + 1),
                  profundidad, resolucion);
}

// Sets are tried before single permissions, so a set hides a permission of the same name. On
// failure resolucion keeps whatever was already appended and must not be used.
expected<void, Error> resolver(const CatalogoDePermisos& catalogo, std::string_view clave,
                               std::string_view identificador, int profundidad,
                               Resolucion& resolucion) {
  const std::string nombre = std::string(clave) + ":" + std::string(identificador);
  // The first call is at depth 0 and depth 8 still resolves. Two sets naming each other therefore
  // end in this error at depth 9 instead of exhausting the stack.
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
  // Only window patterns and a local origin are set, so a grant made here never matches a remote
  // call. Denials are built the same way.
  concesion.origen = TipoDeOrigen::local;
  return concesion;
}

expected<void, Error> llenar_tabla(const std::vector<std::string>& nombres,
                                   TablaDeConcesiones& tabla) {
  for (const std::string& nombre : nombres) {
    // try_emplace leaves an existing entry alone, so the names a, b, a give two entries with one
    // grant each.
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
  // A remote grant without address patterns matches nothing, rather than every address.
  if (origen == TipoDeOrigen::remoto &&
      !(direcciones.has_value() && direcciones->coincide(llamada.direccion))) {
    return false;
  }
  const auto coincide_con = [](std::string_view etiqueta) {
    return [etiqueta](const PatronGlob& patron) { return patron.coincide(etiqueta); };
  };
  // Either label is enough: a webview pattern or a window pattern. An empty pattern list matches
  // nothing.
  return std::any_of(vistas_web.begin(), vistas_web.end(), coincide_con(vista_web)) ||
         std::any_of(ventanas.begin(), ventanas.end(), coincide_con(ventana));
}

void ConcesionesQueCoinciden::agregar(const Concesion* concesion) {
  if (cuenta_ < en_linea) {
    en_linea_[cuenta_++] = concesion;
    return;
  }
  // Runs once, on the first grant past the inline capacity. Copying the inline pointers first
  // leaves desbordadas_ holding all of them in order, and cuenta_ then moves beyond en_linea.
  if (cuenta_ == en_linea)
    desbordadas_.assign(en_linea_.begin(), en_linea_.end());
  desbordadas_.push_back(concesion);
  ++cuenta_;
}

// ---------------------------------------------------------------------------------------------

namespace {

// A page may send a name of any length; the message carries a readable piece of it.
std::string nombre_para_mostrar(std::string_view nombre) {
  if (nombre.size() <= largo_maximo_de_nombre)
    return std::string(nombre);
  // The cut must not exceed largo_maximo_de_nombre, which keeps nombre[corte] in range. If it
  // falls on the second byte of "ñ" (C3 B1), B1 is a continuation byte, so the cut moves back to
  // C3 and the whole letter is left out.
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
  // Reached only for a motivo that no case names; it reads as a plain denial.
  return "Command " + nombre + " not allowed by ACL";
}

// An empty result means refused. One matching denial returns before any grant is looked at, but a
// denial for another window or origin has no effect. The pointers collected refer into
// comandos_permitidos, so they last only as long as that table is unchanged.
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
  // The channel data command skips the table for any window and origin, yet still passes the split
  // and the registry check below. For other names the table comes before the registry, so a caller
  // without a grant is told "not allowed" whether or not the facility exists.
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
    // The subject is the facility alone, since the message for this reason speaks of a plugin and
    // not of a command.
    return Rechazo{MotivoDeRechazo::facultad_no_encontrada, facultad};
  }
  return PasarALaFacultad{facultad, resto.substr(separador + 1)};
}

expected<Capacidades, Error> producir_capacidades() {
  Capacidades capacidades;
  capacidades.catalogo_de_permisos = catalogo_de_permisos();

  Resolucion resolucion;
  // The granted name needs its key: without a colon both halves would be the whole string.
  const auto dos_puntos = conjunto_concedido.rfind(':');
  VELMOR_COMPROBAR(resolver(capacidades.catalogo_de_permisos,
                            conjunto_concedido.substr(0, dos_puntos),
                            conjunto_concedido.substr(dos_puntos + 1), 0, resolucion));

  VELMOR_COMPROBAR(llenar_tabla(resolucion.permitidos, capacidades.comandos_permitidos));
  // A command in both tables is always refused, because its denial carries the same patterns as
  // its grant.
  VELMOR_COMPROBAR(llenar_tabla(resolucion.denegados, capacidades.comandos_denegados));
  return capacidades;
}

}  // namespace velmor::config
