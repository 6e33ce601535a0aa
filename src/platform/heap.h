// The free store for comment lines. Allocation never throws: a failure returns null, and the
// callers take the paths the program gives a full heap. Tests can make it fail on purpose.
#pragma once

#include <cstddef>

void* heap_alloc(size_t size);
void heap_free(void* block);

// Lets the next `successes` allocations succeed and every later one fail; -1 disarms.
void heap_fail_after(long successes);

// A reserve for writing the output file. The comment chain may take every byte the system
// gives; what the file needs afterwards (its stream, the time zone of the header) must still
// be there. A command holds the reserve before it gathers lines and releases it just before
// the output is opened. Holding twice keeps one reserve; releasing without one does nothing.
void heap_reserve_hold();
void heap_reserve_release();

// Every large block (a checked file's text, its index of lines) from a mapping of its own, given
// back to the system whole when it is freed, for each file of a run as for the first. Left to
// itself, the GNU C library serves blocks as large as the last one freed from its heap, which it
// keeps: the second and later files' blocks stayed with the program after them.
void heap_map_large_blocks();
