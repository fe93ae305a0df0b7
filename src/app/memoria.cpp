// The allocator's settings for the whole process (glibc's malloc).
#include "app/memoria.hpp"

#include <malloc.h>

namespace zulk::app {

namespace {

constexpr int bloque_propio = 1 << 20;  // bytes: larger blocks are mapped and unmapped alone
constexpr int arenas = 4;

}  // namespace

void preparar_memoria() {
  // Fixing the threshold also stops glibc from raising it (and the trim threshold) as large
  // blocks are freed.
  mallopt(M_MMAP_THRESHOLD, bloque_propio);
  mallopt(M_ARENA_MAX, arenas);
}

void devolver_memoria() { malloc_trim(0); }

}  // namespace zulk::app
