#include "desktop/reapertura.hpp"

#include <fcntl.h>
#include <glib.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/flujos.hpp"

namespace velmor::desktop {
namespace {

using namespace std::chrono_literals;

// WebKit's launcher stops the whole program with a fatal error when a web process it is starting
// ends before it has said who it is (killed in its first few hundred milliseconds, while the
// engine relaunches it after a crash, for instance): the error cannot be caught and the
// engine's state after it cannot be trusted. Starting the program again in the same process
// keeps what the desktop, the session and a launcher see of it (its process, its single
// instance under the identifier, its exit status later), and the window comes back at the
// launch page. A second such error within a minute of the last start is let through, so that a
// program that cannot run does not keep starting.
constexpr const char* variable_de_la_ultima_vez = "VELMOR_REABIERTO_EN";
constexpr auto intervalo_minimo = 60s;
// How long the new start waits at most for the processes of the last one to be gone.
constexpr auto espera_maxima_de_recogida = 3s;

std::vector<std::string> argumentos;
std::vector<char*> vector_de_argumentos;
std::optional<std::chrono::nanoseconds> ultima_vez;
// Only the program's own process starts again: a child it forked (the failure's message
// window, for one) ends as it would have.
pid_t proceso = 0;

// The boot-time clock: the same in the old and the new start, and it does not jump.
std::chrono::nanoseconds ahora() {
  timespec t{};
  clock_gettime(CLOCK_BOOTTIME, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

std::vector<std::string> leer_argumentos() {
  std::ifstream fichero("/proc/self/cmdline", std::ios::binary);
  const std::string todo((std::istreambuf_iterator<char>(fichero)), {});
  std::vector<std::string> lista;
  std::string::size_type desde = 0;
  while (desde < todo.size()) {
    const auto fin = todo.find('\0', desde);
    lista.push_back(todo.substr(desde, fin - desde));
    if (fin == std::string::npos)
      break;
    desde = fin + 1;
  }
  return lista;
}

std::vector<int> hijos() {
  std::vector<int> lista;
  std::error_code error;
  for (const auto& tarea : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream fichero(tarea.path() / "children");
    int hijo = 0;
    while (fichero >> hijo)
      lista.push_back(hijo);
  }
  return lista;
}

// Every child of a process that has just started is one the last start left: its web and
// network processes and their sandboxes, whose connections to it died with it. They are ended
// and collected before the engine starts new ones beside them.
void recoger_lo_que_quedo() {
  for (const int hijo : hijos())
    ::kill(hijo, SIGKILL);
  const auto limite = std::chrono::steady_clock::now() + espera_maxima_de_recogida;
  while (std::chrono::steady_clock::now() < limite) {
    const pid_t recogido = ::waitpid(-1, nullptr, WNOHANG);
    if (recogido < 0 && errno != EINTR)
      return;  // no child left
    if (recogido == 0)
      std::this_thread::sleep_for(10ms);
  }
}

void al_registrar(const gchar* dominio, GLogLevelFlags nivel, const gchar* mensaje,
                  gpointer datos) {
  const bool fatal = (nivel & G_LOG_LEVEL_ERROR) != 0;
  if (fatal && ::getpid() == proceso && !vector_de_argumentos.empty() &&
      (!ultima_vez || ahora() - *ultima_vez >= intervalo_minimo)) {
    shell::devolver_el_flujo_de_errores();
    // What the dying start has open stays with it; its standard streams go on.
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    const std::string cuando = std::to_string(ahora().count());
    ::setenv(variable_de_la_ultima_vez, cuando.c_str(), 1);
    ::execv("/proc/self/exe", vector_de_argumentos.data());
    // It could not start again: the error ends the program as it would have.
  }
  g_log_default_handler(dominio, nivel, mensaje, datos);
}

}  // namespace

void preparar_la_reapertura() {
  if (const char* texto = std::getenv(variable_de_la_ultima_vez)) {
    char* fin = nullptr;
    const long long valor = std::strtoll(texto, &fin, 10);
    if (fin != texto)
      ultima_vez = std::chrono::nanoseconds(valor);
    // Nothing the program starts inherits it.
    ::unsetenv(variable_de_la_ultima_vez);
    recoger_lo_que_quedo();
  }
  proceso = ::getpid();
  argumentos = leer_argumentos();
  vector_de_argumentos.clear();
  for (std::string& argumento : argumentos)
    vector_de_argumentos.push_back(argumento.data());
  if (!vector_de_argumentos.empty())
    vector_de_argumentos.push_back(nullptr);
  // The engine reports its fatal errors through GLib's classic log call, which ends here when
  // nobody set a handler for the domain.
  g_log_set_default_handler(al_registrar, nullptr);
}

}  // namespace velmor::desktop
