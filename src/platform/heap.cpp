#include "platform/heap.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

long allocations_left = -1;  // -1: never fail on purpose

// Large enough that the C library serves it from a mapping of its own, which is given back to
// the system whole on release, and larger than the unit in which the library maps new heap
// when the ordinary heap cannot grow.
constexpr size_t RESERVE_SIZE = 4u << 20;
void* reserve = nullptr;

}  // namespace

void* heap_alloc(size_t size) {
  if (allocations_left == 0) return nullptr;
  if (allocations_left > 0) --allocations_left;
  return malloc(size);
}

void heap_free(void* block) { free(block); }

void heap_fail_after(long successes) { allocations_left = successes; }

void heap_reserve_hold() {
  if (reserve == nullptr) reserve = malloc(RESERVE_SIZE);
}

void heap_reserve_release() {
  free(reserve);
  reserve = nullptr;
}

void heap_map_large_blocks() {
#if defined(__GLIBC__)
  // The library's own threshold before it adjusts it; set, it stays.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
