/*
 * Hands control to velmor::run; should it return, the exit status is 0.
 */
#include "src/lib/aplicacion.hpp"

int main() {
  velmor::run();
}
