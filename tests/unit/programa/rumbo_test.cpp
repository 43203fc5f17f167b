// What the window does after a failed load and after a crash of its web process, over time.
#include "programa/rumbo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ajustes.hpp"

namespace velmor {
namespace {

using namespace std::chrono_literals;
using shell::FalloDeCarga;
using Fallo = shell::TrasElFallo::Que;
using Caida = shell::TrasLaCaida::Que;

url::Url analizar(const std::string& texto) {
  auto url = url::parse(texto);
  EXPECT_TRUE(url) << texto;
  return *url;
}

TEST(TrasElFallo, SoloVuelveLaRedQueNoContestaDentro) {
  const std::string app = "https://" + std::string(config::host_de_la_aplicacion);
  struct Caso {
    std::string direccion;
    FalloDeCarga fallo;
    Fallo esperado;
  };
  const Caso casos[] = {
      {app + "/citas", FalloDeCarga::sin_respuesta, Fallo::volver_al_inicio},
      {"https://proyecto.supabase.co/auth", FalloDeCarga::sin_respuesta, Fallo::volver_al_inicio},
      // Stopped by the program or the page, or refused by the window: not a failure.
      {app + "/citas", FalloDeCarga::cancelada, Fallo::quedarse},
      {app + "/citas", FalloDeCarga::por_la_politica, Fallo::quedarse},
      // The launch page's hand-over that led nowhere: back, to wait its turn there, wherever
      // the refused step pointed.
      {app + "/", FalloDeCarga::entrega_sin_salida, Fallo::esperar_en_el_inicio},
      {"https://other.example/estado", FalloDeCarga::entrega_sin_salida,
       Fallo::esperar_en_el_inicio},
      {"http://" + std::string(config::host_de_la_aplicacion) + "/",
       FalloDeCarga::entrega_sin_salida, Fallo::esperar_en_el_inicio},
      // Addresses the window never shows, and pages that are not on the network.
      {"https://other.example/", FalloDeCarga::sin_respuesta, Fallo::quedarse},
      {"http://" + std::string(config::host_de_la_aplicacion) + "/", FalloDeCarga::sin_respuesta,
       Fallo::quedarse},
      {std::string(config::origen_privado) + "/index.html", FalloDeCarga::sin_respuesta,
       Fallo::quedarse},
      {"about:blank", FalloDeCarga::sin_respuesta, Fallo::quedarse},
      {"data:text/html,x", FalloDeCarga::sin_respuesta, Fallo::quedarse},
  };
  for (const Caso& caso : casos) {
    Recuento vueltas(1min);
    const auto tras =
        decidir_tras_el_fallo(analizar(caso.direccion), caso.fallo, vueltas, Reloj::now());
    EXPECT_EQ(tras.que, caso.esperado) << caso.direccion;
    EXPECT_EQ(tras.espera, 0ms) << caso.direccion;
  }
}

TEST(TrasElFallo, MasDeTresVueltasEnUnMinutoEsperanComoLaPaginaDeInicio) {
  const url::Url citas =
      analizar("https://" + std::string(config::host_de_la_aplicacion) + "/citas");
  Recuento vueltas(1min);
  const Reloj::time_point t0{};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(
        decidir_tras_el_fallo(citas, FalloDeCarga::sin_respuesta, vueltas, t0 + i * 1s).espera,
        0ms);
  }
  const auto cuarta = decidir_tras_el_fallo(citas, FalloDeCarga::sin_respuesta, vueltas, t0 + 3s);
  EXPECT_EQ(cuarta.que, Fallo::volver_al_inicio);
  EXPECT_EQ(cuarta.espera, espera_entre_vueltas);
  // Refusals do not count; once the first returns are a minute old the way is quick again.
  (void)decidir_tras_el_fallo(citas, FalloDeCarga::cancelada, vueltas, t0 + 4s);
  EXPECT_EQ(decidir_tras_el_fallo(citas, FalloDeCarga::sin_respuesta, vueltas, t0 + 62s).espera,
            0ms);
}

TEST(TrasUnError, SoloLosErroresDelServidorDelServicioSeReintentanCadaVezMasTarde) {
  const std::string app = "https://" + std::string(config::host_de_la_aplicacion);
  struct Caso {
    std::string direccion;
    int estado;
    bool reintenta;
  };
  const Caso casos[] = {
      {app + "/", 502, true},
      {app + "/citas?dia=1", 500, true},
      {"https://www." + std::string(config::host_de_la_aplicacion) + "/", 503, true},
      {app + "/", 599, true},
      {app + "/", 200, false},
      {app + "/", 404, false},
      {app + "/", 429, false},
      {app + "/", 600, false},
      // Outside services (a sign-in provider) retry their own pages, or not.
      {"https://accounts.google.com/", 503, false},
      // Hosts that merely end with the service's name are not the service.
      {"https://otro" + std::string(config::host_de_la_aplicacion) + "/", 502, false},
      {"http://" + std::string(config::host_de_la_aplicacion) + "/", 502, false},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(decidir_tras_un_error(analizar(caso.direccion), caso.estado, 0).has_value(),
              caso.reintenta)
        << caso.direccion << " " << caso.estado;
  }
  const url::Url portada = analizar(app + "/");
  std::vector<std::chrono::milliseconds> esperas;
  for (std::size_t veces = 0; veces < 6; ++veces)
    esperas.push_back(*decidir_tras_un_error(portada, 502, veces));
  EXPECT_EQ(esperas, (std::vector<std::chrono::milliseconds>{10s, 20s, 40s, 60s, 60s, 60s}));
  EXPECT_EQ(*decidir_tras_un_error(portada, 502, 1000), 60s);
}

TEST(TrasLaCaida, TresRecargasCadaVezMasEspaciadasYDespuesSeDetiene) {
  Recuento caidas(1min);
  const Reloj::time_point t0{};
  std::chrono::milliseconds anterior{0};
  for (int i = 0; i < 3; ++i) {
    const auto tras = decidir_tras_la_caida(caidas, t0 + i * 100ms);
    EXPECT_EQ(tras.que, Caida::recargar) << i;
    EXPECT_GT(tras.espera, anterior) << i;
    anterior = tras.espera;
  }
  EXPECT_EQ(decidir_tras_la_caida(caidas, t0 + 300ms).que, Caida::detenerse);
  EXPECT_EQ(decidir_tras_la_caida(caidas, t0 + 30s).que, Caida::detenerse);

  // Starting again forgets the crashes.
  caidas.olvidar();
  EXPECT_EQ(decidir_tras_la_caida(caidas, t0 + 31s).que, Caida::recargar);
}

TEST(TrasLaCaida, LasCaidasDeHaceUnMinutoYaNoCuentan) {
  Recuento caidas(1min);
  const Reloj::time_point t0{};
  for (int i = 0; i < 3; ++i)
    (void)decidir_tras_la_caida(caidas, t0 + i * 10s);
  // At t0 + 60 s the first crash is exactly a minute old: two remain within the minute.
  const auto tras = decidir_tras_la_caida(caidas, t0 + 60s);
  EXPECT_EQ(tras.que, Caida::recargar);
  EXPECT_EQ(decidir_tras_la_caida(caidas, t0 + 61s).que, Caida::detenerse);
}

}  // namespace
}  // namespace velmor
