// A facility: a named piece of the shell that pages may reach through the desktop bridge and
// that the program's own code may look up through the application handle.
#pragma once

#include <string_view>

#include "base/resultado.hpp"

namespace velmor::shell {

class Nucleo;

class Facultad {
 public:
  virtual ~Facultad() = default;
  virtual std::string_view nombre() const = 0;
  // Called once while the application is built, in registration order.
  virtual expected<void, Error> iniciar(Nucleo& /*nucleo*/) { return {}; }
};

}  // namespace velmor::shell
