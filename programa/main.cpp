/*
 * Hands control to `velmor::run` and exits with zero once it returns.
 */
#include "programa/arranque.hpp"

int main() {
  velmor::run();
}
