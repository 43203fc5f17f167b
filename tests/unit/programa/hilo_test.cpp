#include "programa/hilo.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>

namespace velmor {
namespace {

TEST(HiloConPila, RunsTheWorkOnAThreadWithTheRequestedStack) {
  std::size_t pila = 0;
  bool otro_hilo = false;
  const pthread_t principal = pthread_self();
  auto hecho = en_hilo_con_pila(pila_de_8_mib, [&] {
    pthread_attr_t atributos;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &atributos), 0);
    pthread_attr_getstacksize(&atributos, &pila);
    pthread_attr_destroy(&atributos);
    otro_hilo = !pthread_equal(pthread_self(), principal);
  });
  ASSERT_TRUE(hecho.has_value());
  EXPECT_TRUE(otro_hilo);
  EXPECT_GE(pila, pila_de_8_mib);
}

TEST(HiloConPila, ReportsTheSystemErrorWhenTheThreadCannotBeCreated) {
  bool ejecutado = false;
  // No machine can map a stack this large, so creating the thread must fail.
  auto hecho = en_hilo_con_pila(std::size_t{1} << 60, [&] { ejecutado = true; });
  ASSERT_FALSE(hecho.has_value());
  EXPECT_FALSE(hecho.error().mensaje.empty());
  EXPECT_FALSE(ejecutado);
}

}  // namespace
}  // namespace velmor
