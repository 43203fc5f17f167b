// Ownership of GObject references. `Ref` holds exactly one reference: it sinks a floating
// reference when it adopts one, and drops its reference once, on destruction.
#pragma once

#include <glib-object.h>

#include <utility>

namespace velmor::shell {

template <class T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller owns (a "transfer full" return value). A floating
  // reference is sunk, so widgets and other initially-unowned objects are held the same way.
  static Ref adoptar(T* objeto) {
    Ref ref;
    if (objeto != nullptr && g_object_is_floating(objeto))
      g_object_ref_sink(objeto);
    ref.objeto_ = objeto;
    return ref;
  }
  // Adds a reference of its own to an object somebody else owns ("transfer none").
  static Ref compartir(T* objeto) {
    Ref ref;
    if (objeto != nullptr)
      ref.objeto_ = static_cast<T*>(g_object_ref_sink(objeto));
    return ref;
  }

  Ref(const Ref& otra) : objeto_(otra.objeto_) {
    if (objeto_ != nullptr)
      g_object_ref(objeto_);
  }
  Ref(Ref&& otra) noexcept : objeto_(std::exchange(otra.objeto_, nullptr)) {}
  Ref& operator=(Ref otra) noexcept {
    std::swap(objeto_, otra.objeto_);
    return *this;
  }
  ~Ref() { reset(); }

  void reset() {
    if (objeto_ != nullptr)
      g_object_unref(std::exchange(objeto_, nullptr));
  }
  T* get() const { return objeto_; }
  explicit operator bool() const { return objeto_ != nullptr; }

 private:
  T* objeto_ = nullptr;
};

// A signal connection that its owner disconnects when it goes away, so a handler never runs
// with state that no longer exists.
class Conexion {
 public:
  Conexion() = default;
  Conexion(gpointer instancia, gulong id) : instancia_(instancia), id_(id) {
    g_object_add_weak_pointer(G_OBJECT(instancia_), &instancia_);
  }
  Conexion(const Conexion&) = delete;
  Conexion& operator=(const Conexion&) = delete;
  Conexion(Conexion&& otra) noexcept { *this = std::move(otra); }
  Conexion& operator=(Conexion&& otra) noexcept {
    if (this != &otra) {
      desconectar();
      instancia_ = otra.instancia_;
      id_ = otra.id_;
      if (instancia_ != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(instancia_), &otra.instancia_);
        g_object_add_weak_pointer(G_OBJECT(instancia_), &instancia_);
      }
      otra.instancia_ = nullptr;
      otra.id_ = 0;
    }
    return *this;
  }
  ~Conexion() { desconectar(); }

  void desconectar() {
    if (instancia_ != nullptr) {
      g_signal_handler_disconnect(instancia_, id_);
      g_object_remove_weak_pointer(G_OBJECT(instancia_), &instancia_);
      instancia_ = nullptr;
    }
    id_ = 0;
  }

 private:
  gpointer instancia_ = nullptr;
  gulong id_ = 0;
};

template <class Instancia, class Manejador>
Conexion conectar(Instancia* instancia, const char* senal, Manejador manejador, gpointer datos) {
  const gulong id = g_signal_connect(instancia, senal, G_CALLBACK(manejador), datos);
  return Conexion(instancia, id);
}

}  // namespace velmor::shell
