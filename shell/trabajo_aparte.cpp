#include "shell/trabajo_aparte.hpp"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace velmor::shell {
namespace {

struct Encargo {
  std::function<void()> trabajo;
  std::function<void()> despues;
};

// The task's last reference may go on the worker thread; what the work captured (references to
// WebKit's objects among them) must not, so the task holds it only until it is back.
struct Soporte {
  Encargo* encargo;
};

void en_el_hilo(GTask* tarea, gpointer /*fuente*/, gpointer datos, GCancellable* /*cancelar*/) {
  auto* soporte = static_cast<Soporte*>(datos);
  try {
    soporte->encargo->trabajo();
  } catch (...) {
    // `trabajo` keeps its own outcome; an exception leaves it as it was.
  }
  g_task_return_boolean(tarea, TRUE);
}

void al_terminar(GObject* /*fuente*/, GAsyncResult* resultado, gpointer /*datos*/) {
  auto* soporte = static_cast<Soporte*>(g_task_get_task_data(G_TASK(resultado)));
  const std::unique_ptr<Encargo> encargo(std::exchange(soporte->encargo, nullptr));
  try {
    encargo->despues();
  } catch (...) {
  }
}

}  // namespace

void en_otro_hilo(std::function<void()> trabajo, std::function<void()> despues) {
  g_autoptr(GTask) tarea = g_task_new(nullptr, nullptr, al_terminar, nullptr);
  g_task_set_task_data(tarea, new Soporte{new Encargo{std::move(trabajo), std::move(despues)}},
                       [](gpointer datos) {
                         auto* soporte = static_cast<Soporte*>(datos);
                         delete soporte->encargo;
                         delete soporte;
                       });
  g_task_run_in_thread(tarea, en_el_hilo);
}

}  // namespace velmor::shell
