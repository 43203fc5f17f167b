/*
 * Turns the compile-time command lists into run-time text: full command names, permission
 * identifiers and the permission catalogue. The catalogue is built in one pass over the
 * facilities, while a separate core entry gathers references to their default sets and is stored
 * last, once complete.
 */
#include "config/catalogo.hpp"

#include <algorithm>
#include <utility>

namespace velmor::config {

std::string nombre_de_comando(std::string_view clave_de_facultad, std::string_view comando) {
  // Only a leading "core:" is dropped, so "core:window" with "title" gives "plugin:window|title",
  // while "opener" stays whole.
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

// Compares identifiers exactly, one by one, and yields null when none matches. The pointer refers
// into `permisos`, so it must not outlive that vector or a change to it.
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
    // The opener's three commands and one scoped permission make 2 * 3 + 1 = 7 entries.
    facultad.permisos.reserve(2 * datos.comandos.size() + datos.permisos_con_ambito.size());
    for (std::size_t i = 0; i < datos.comandos.size(); ++i) {
      const std::string_view comando = datos.comandos[i];
      const std::string permitir = identificador_de_permiso(Efecto::permitir, comando);
      // Counting by position works because each list puts its default commands first; the deny
      // permissions never enter the set.
      if (i < datos.en_el_conjunto_por_defecto)
        facultad.por_defecto.permisos.push_back(permitir);
      facultad.permisos.push_back({permitir, {std::string(comando)}, {}, std::nullopt});
      facultad.permisos.push_back(
          {identificador_de_permiso(Efecto::denegar, comando), {}, {std::string(comando)}, {}});
    }
    for (const DatosDePermisoConAmbito& con_ambito : datos.permisos_con_ambito) {
      Ambito ambito;
      for (const std::string_view valor : con_ambito.permitidos) {
        // Each value gets its own single-key map, such as {"url": "tel:*"}.
        ambito.permitidos.push_back({{std::string(con_ambito.campo), std::string(valor)}});
      }
      facultad.permisos.push_back({std::string(con_ambito.identificador), {}, {}, ambito});
      facultad.por_defecto.permisos.emplace_back(con_ambito.identificador);
    }
    // The opener's key lacks the prefix, so "core:default" never reaches its permissions.
    if (datos.clave.starts_with(prefijo_del_nucleo)) {
      nucleo.por_defecto.permisos.push_back(std::string(datos.clave) + ":" +
                                            std::string(conjunto_por_defecto));
    }
    catalogo.emplace(std::string(datos.clave), std::move(facultad));
  }
  catalogo.emplace(std::string(clave_del_nucleo), std::move(nucleo));
  return catalogo;
}

}  // namespace velmor::config
