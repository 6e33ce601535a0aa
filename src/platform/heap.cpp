#include "platform/heap.h"

#include <cstdlib>

namespace {
long allocations_left = -1;  // -1: never fail on purpose
}

void* heap_alloc(size_t size) {
  if (allocations_left == 0) return nullptr;
  if (allocations_left > 0) --allocations_left;
  return malloc(size);
}

void heap_free(void* block) { free(block); }

void heap_fail_after(long successes) { allocations_left = successes; }
