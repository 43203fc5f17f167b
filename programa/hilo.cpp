/*
 * Runs a callable on a POSIX thread with a chosen stack size and blocks until it ends, reporting
 * set-up errors as text.
 */
#include "programa/hilo.hpp"

#include <pthread.h>

#include <cstring>
#include <utility>

namespace velmor {
namespace {

void* ejecutar_trabajo(void* datos) {
  (*static_cast<std::function<void()>*>(datos))();
  return nullptr;
}

}  // namespace

expected<void, Error> en_hilo_con_pila(std::size_t bytes, std::function<void()> trabajo) {
  pthread_attr_t atributos;
  if (const int error = pthread_attr_init(&atributos); error != 0) {
    return unexpected(std::string(std::strerror(error)));
  }
  // A size the system rejects skips creation and is reported below, after the attributes are
  // released.
  int error = pthread_attr_setstacksize(&atributos, bytes);
  pthread_t hilo{};
  if (error == 0)
    error = pthread_create(&hilo, &atributos, ejecutar_trabajo, &trabajo);
  pthread_attr_destroy(&atributos);
  if (error != 0)
    return unexpected(std::string(std::strerror(error)));
  // The thread uses `trabajo` by address, so this frame must outlive it.
  pthread_join(hilo, nullptr);
  return {};
}

}  // namespace velmor
