#include "shell/facultades/estandar.hpp"

#include <array>
#include <string_view>

namespace velmor::shell {
namespace {

class FacultadConNombre final : public Facultad {
 public:
  explicit FacultadConNombre(std::string_view nombre) : nombre_(nombre) {}
  std::string_view nombre() const override { return nombre_; }

 private:
  std::string_view nombre_;
};

constexpr std::array<std::string_view, 9> orden_de_registro = {
    "path", "event", "window", "webview", "app", "resources", "image", "menu", "__canal"};

}  // namespace

std::vector<std::unique_ptr<Facultad>> facultades_estandar() {
  std::vector<std::unique_ptr<Facultad>> facultades;
  for (std::string_view nombre : orden_de_registro) {
    facultades.push_back(std::make_unique<FacultadConNombre>(nombre));
  }
  return facultades;
}

}  // namespace velmor::shell
