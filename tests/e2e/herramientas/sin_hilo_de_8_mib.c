// Preloaded into the program to make the creation of its 8 MiB start-up thread fail the way
// an exhausted system would (EAGAIN). Threads of any other stack size are left alone.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stddef.h>

int pthread_create(pthread_t* hilo, const pthread_attr_t* atributos, void* (*rutina)(void*),
                   void* argumento) {
  size_t pila = 0;
  if (atributos != NULL && pthread_attr_getstacksize(atributos, &pila) == 0 &&
      pila == 8u * 1024u * 1024u) {
    return EAGAIN;
  }
  int (*original)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) =
      (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*))dlsym(RTLD_NEXT,
                                                                                 "pthread_create");
  return original(hilo, atributos, rutina, argumento);
}
