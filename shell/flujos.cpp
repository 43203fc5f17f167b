#include "shell/flujos.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace velmor::shell {
namespace {

int errores_originales = STDERR_FILENO;  // until the streams are set aside
bool apartados = false;

void escribir_todo(int fd, std::string_view texto) {
  while (!texto.empty()) {
    const ssize_t escrito = ::write(fd, texto.data(), texto.size());
    if (escrito < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    texto.remove_prefix(static_cast<std::size_t>(escrito));
  }
}

}  // namespace

void apartar_flujos_estandar() {
#if !defined(VELMOR_DIAGNOSTICOS)
  if (apartados)
    return;
  apartados = true;
  // Close-on-exec: the copy stays with this process and never reaches a child.
  errores_originales = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  // Nothing else runs yet, so the null device can be opened without close-on-exec: it may land
  // on one of the standard descriptors itself when the program was started with one closed.
  const int nulo = ::open("/dev/null", O_RDWR);
  if (nulo < 0)
    return;  // no null device: the streams stay as they are
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // dup2 clears close-on-exec on the copy, so children inherit the null device.
    if (fd != nulo)
      ::dup2(nulo, fd);
  }
  if (nulo > STDERR_FILENO)
    ::close(nulo);
#endif
}

void devolver_el_flujo_de_errores() {
  if (apartados && errores_originales >= 0)
    ::dup2(errores_originales, STDERR_FILENO);
}

int descriptor_de_errores_original() {
  return errores_originales;
}

void escribir_linea_fatal(std::string_view linea) {
  if (errores_originales < 0)
    return;  // started with no standard error stream
  std::string texto(linea);
  texto += '\n';
  escribir_todo(errores_originales, texto);
}

}  // namespace velmor::shell
