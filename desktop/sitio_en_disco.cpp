#include "desktop/sitio_en_disco.hpp"

#include <webkit/webkit.h>

#include <chrono>

#include "shell/nucleo.hpp"

namespace velmor::desktop {
namespace {

// A page that sets cookies in a burst is asked about once; the room does not change faster.
constexpr auto entre_preguntas = std::chrono::seconds(2);

struct Vigia {
  shell::Nucleo* nucleo = nullptr;
  shell::RegistroDeVentana* registro = nullptr;
  std::chrono::steady_clock::time_point ultima{};
  bool avisado = false;
};

void al_cambiar_las_galletas(WebKitCookieManager* /*galletas*/, gpointer datos) {
  auto* vigia = static_cast<Vigia*>(g_object_get_data(G_OBJECT(datos), "velmor-sitio"));
  if (vigia == nullptr || vigia->avisado)
    return;
  const auto ahora = std::chrono::steady_clock::now();
  if (vigia->ultima != std::chrono::steady_clock::time_point{} &&
      ahora - vigia->ultima < entre_preguntas) {
    return;
  }
  vigia->ultima = ahora;
  if (vigia->nucleo->queda_sitio()())
    return;
  vigia->avisado = true;
  vigia->nucleo->avisar(vigia->nucleo->aviso_sin_sitio());
  if (vigia->nucleo->extensiones().mostrar_avisos)
    vigia->nucleo->extensiones().mostrar_avisos(*vigia->nucleo, *vigia->registro);
}

}  // namespace

void vigilar_el_sitio(shell::Nucleo& nucleo, shell::RegistroDeVentana& registro) {
  if (!nucleo.queda_sitio() || nucleo.sesion_de_red() == nullptr || registro.vista == nullptr)
    return;
  // The watch lives with the web view: its handler goes when the view does.
  g_object_set_data_full(G_OBJECT(registro.vista), "velmor-sitio", new Vigia{&nucleo, &registro},
                         [](gpointer vigia) { delete static_cast<Vigia*>(vigia); });
  g_signal_connect_object(webkit_network_session_get_cookie_manager(nucleo.sesion_de_red()),
                          "changed", G_CALLBACK(al_cambiar_las_galletas), registro.vista,
                          static_cast<GConnectFlags>(0));
}

}  // namespace velmor::desktop
