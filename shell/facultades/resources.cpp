// The resources facility: `close` drops a resource by number.
#include "shell/facultades/resources.hpp"

#include <algorithm>
#include <string>

#include "shell/facultades/argumentos.hpp"
#include "shell/facultades/estandar.hpp"
#include "shell/nucleo.hpp"

namespace velmor::shell {

expected<void, Error> cabe_en_el_presupuesto(std::uint64_t usados, std::uint64_t bytes) {
  // Subtracting from the budget avoids the overflow that usados + bytes could cause, and min keeps
  // the unsigned subtraction from wrapping. With a budget of 100 and 130 in use, 0 is left: 1 more
  // byte is refused, but a resource of 0 bytes still passes.
  if (bytes > bytes_por_ventana - std::min(usados, bytes_por_ventana)) {
    return unexpected("the window's images would take " + std::to_string(usados + bytes) +
                      " bytes, more than its budget of " + std::to_string(bytes_por_ventana) +
                      " bytes (" + std::to_string(usados) +
                      " in use): close some with plugin:resources|close first");
  }
  return {};
}

std::uint64_t TablaDeRecursos::usados(std::string_view ventana) const {
  const auto cuenta = bytes_por_ventana_.find(ventana);
  // A window that has never added anything has no entry and counts as 0; the lookup does not
  // create one.
  return cuenta == bytes_por_ventana_.end() ? 0 : *cuenta->second;
}

expected<void, Error> TablaDeRecursos::caben(std::string_view ventana, std::uint64_t bytes) const {
  return cabe_en_el_presupuesto(usados(ventana), bytes);
}

// Checks the number of resources first and their bytes second, and changes the resource only once
// both pass. A refused resource therefore gets no id, window or charge, though the window may be
// left with a count entry of zero.
expected<std::uint32_t, Error> TablaDeRecursos::agregar(std::shared_ptr<Recurso> recurso,
                                                        std::string_view ventana) {
  auto cuenta = por_ventana_.find(ventana);
  if (cuenta == por_ventana_.end())
    cuenta = por_ventana_.emplace(std::string(ventana), 0).first;
  if (cuenta->second >= recursos_por_ventana) {
    return unexpected("too many resources: close some first (at most " +
                      std::to_string(recursos_por_ventana) + " per window)");
  }
  const std::uint64_t bytes = recurso->bytes();
  VELMOR_COMPROBAR(caben(ventana, bytes));
  // The total sits behind a shared pointer so that the Gasto attached to a resource works on the
  // same number as the table.
  auto& gastados = bytes_por_ventana_[std::string(ventana)];
  if (!gastados)
    gastados = std::make_shared<std::uint64_t>(0);
  if (bytes > 0)
    recurso->gasto = std::make_unique<Gasto>(gastados, bytes);
  const std::uint32_t id = siguiente_++;
  recurso->id = id;
  // buscar and both removal methods rely on this label to tell whose resource it is.
  recurso->ventana = std::string(ventana);
  recursos_.emplace(id, std::move(recurso));
  ++cuenta->second;
  return id;
}

bool TablaDeRecursos::quitar(std::uint32_t id) {
  const auto it = recursos_.find(id);
  if (it == recursos_.end())
    return false;
  // The count must be lowered before the erase, because the window's label is read from the
  // resource being removed.
  if (const auto cuenta = por_ventana_.find(it->second->ventana); cuenta != por_ventana_.end()) {
    --cuenta->second;
  }
  recursos_.erase(it);
  avisar();
  return true;
}

void TablaDeRecursos::quitar_de_la_ventana(std::string_view ventana) {
  // Drops the resources and the count together, so the window's next page starts again from zero;
  // the byte total's entry is left in its map.
  std::erase_if(recursos_, [ventana](const auto& par) { return par.second->ventana == ventana; });
  if (const auto cuenta = por_ventana_.find(ventana); cuenta != por_ventana_.end()) {
    por_ventana_.erase(cuenta);
  }
  avisar();
}

ResultadoDeComando FacultadDeRecursos::invocar(std::string_view comando, const Json& argumentos,
                                               ContextoDeLlamada& llamada) {
  return despachar<FacultadDeRecursos>(*this, tabla_de_comandos, comando, argumentos, llamada);
}

ResultadoDeComando FacultadDeRecursos::cerrar(const Argumentos& args, ContextoDeLlamada& llamada) {
  VELMOR_TOMAR(id, args.entero("rid", 1, UINT32_MAX));
  // The lookup is by window as well as number, since quitar checks only the number. Another
  // window's resource gives the same error as one that does not exist.
  if (!tabla_.buscar<Recurso>(static_cast<std::uint32_t>(id), llamada.ventana.etiqueta)) {
    return unexpected("there is no resource " + std::to_string(id));
  }
  tabla_.quitar(static_cast<std::uint32_t>(id));
  return Json::nulo();
}

const TablaDeComandos<FacultadDeRecursos, config::comandos::Resources>
    FacultadDeRecursos::tabla_de_comandos = {{
        {config::comandos::Resources::close, &FacultadDeRecursos::cerrar},
    }};

TablaDeRecursos& tabla_de_recursos(Nucleo& nucleo) {
  // The cast is unchecked, so the facility registered under this name must be a
  // FacultadDeRecursos.
  return static_cast<FacultadDeRecursos*>(nucleo.facultad(FacultadDeRecursos::nombre_de_facultad))
      ->tabla();
}

}  // namespace velmor::shell

namespace velmor::shell {
std::unique_ptr<Facultad> crear_facultad_de_recursos() {
  return std::make_unique<FacultadDeRecursos>();
}
}  // namespace velmor::shell
