#include "web/aleatorio.hpp"

#include <sys/random.h>

#include <cerrno>

namespace velmor::web {

bool AleatorioDelSistema::llenar(std::span<std::uint8_t> destino) {
  std::size_t hecho = 0;
  while (hecho < destino.size()) {
    const ssize_t leido = getrandom(destino.data() + hecho, destino.size() - hecho, 0);
    if (leido < 0) {
      // A signal may interrupt the call before the pool is ready; anything else is final.
      if (errno == EINTR)
        continue;
      return false;
    }
    hecho += static_cast<std::size_t>(leido);
  }
  return true;
}

}  // namespace velmor::web
