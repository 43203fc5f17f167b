// Where nonces come from. The server takes the source as a parameter so that tests can give it
// one that fails; the program uses the system's.
#pragma once

#include <cstdint>
#include <span>

namespace velmor::web {

class FuenteAleatoria {
 public:
  virtual ~FuenteAleatoria() = default;
  // Fills every byte of `destino`, or returns false.
  virtual bool llenar(std::span<std::uint8_t> destino) = 0;
};

// The kernel's random source through getrandom(2). It holds no state, so one object may serve
// every thread at once.
class AleatorioDelSistema final : public FuenteAleatoria {
 public:
  bool llenar(std::span<std::uint8_t> destino) override;
};

}  // namespace velmor::web
