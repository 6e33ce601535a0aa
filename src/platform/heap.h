// The free store for comment lines. Allocation never throws: a failure returns null, and the
// callers take the paths the program gives a full heap. Tests can make it fail on purpose.
#pragma once

#include <cstddef>

void* heap_alloc(size_t size);
void heap_free(void* block);

// Lets the next `successes` allocations succeed and every later one fail; -1 disarms.
void heap_fail_after(long successes);
