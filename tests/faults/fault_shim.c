/* Faults on purpose, loaded with LD_PRELOAD into the plain (unsanitized) build:
 *   KEMFORGE_SHIM_BLOCK_SIZE  size in bytes of the allocations to count
 *   KEMFORGE_SHIM_FAIL_AFTER  how many of them succeed before every further one fails
 *   KEMFORGE_SHIM_SLOW_FSYNC  milliseconds each fsync waits first, so that a signal can be sent
 *                             while the output is being written
 * Allocations of any other size pass through untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

extern void* __libc_malloc(size_t size);

static long block_size = -2; /* -2: settings not read yet, -1: no failure wanted */
static long successes_left;

static void read_settings(void) {
  const char* size = getenv("KEMFORGE_SHIM_BLOCK_SIZE");
  const char* after = getenv("KEMFORGE_SHIM_FAIL_AFTER");
  block_size = -1;
  if (size != NULL && after != NULL) {
    block_size = strtol(size, NULL, 10);
    successes_left = strtol(after, NULL, 10);
  }
}

void* malloc(size_t size) {
  if (block_size == -2) read_settings();
  if (block_size >= 0 && (long)size == block_size) {
    if (successes_left == 0) return NULL;
    --successes_left;
  }
  return __libc_malloc(size);
}

int fsync(int fd) {
  const char* slow = getenv("KEMFORGE_SHIM_SLOW_FSYNC");
  if (slow != NULL) {
    long ms = strtol(slow, NULL, 10);
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
  }
  int (*real_fsync)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  return real_fsync(fd);
}
