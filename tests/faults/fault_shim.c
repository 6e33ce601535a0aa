/* Faults on purpose, loaded with LD_PRELOAD into the plain (unsanitized) build:
 *   KEMFORGE_SHIM_BLOCK_SIZE  size in bytes of the allocations to count
 *   KEMFORGE_SHIM_FAIL_AFTER  how many of them succeed before every further one fails
 *   KEMFORGE_SHIM_FAIL_NTH    the allocation (of any size, by malloc, calloc or realloc, counted
 *                             from 1 once main has begun) that fails; every other one succeeds
 *   KEMFORGE_SHIM_FAIL_ON     with FAIL_NTH: "1" makes every later allocation fail as well
 *   KEMFORGE_SHIM_COUNT_TO    a file that gets, at exit, the number of allocations main made
 *   KEMFORGE_SHIM_SITES_TO    a file that gets, at exit, a line for each of them: the offset in
 *                             the program of the nearest caller of the allocation that lies in
 *                             the program itself (0: none found), so that a loop can fail each
 *                             place that allocates at least once
 *   KEMFORGE_SHIM_SLOW_FSYNC  milliseconds each fsync waits first, so that a signal can be sent
 *                             while the output is being written
 *   KEMFORGE_SHIM_AT_FSYNC    a shell command run (once, and without this setting, so that a
 *                             program it starts does not run it again) at the first fsync: while
 *                             the new file is complete but not yet under its name, the moment
 *                             another program's write races it at its worst
 * Allocations the loader and the libraries make before main are never failed nor counted. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);

static long block_size = -2; /* -2: settings not read yet, -1: no failure wanted */
static long successes_left;
static int in_main;        /* allocations are counted from main on */
static long counted;       /* allocations made since main began */
static long fail_nth = -1; /* the allocation that fails; -1: none */
static int fail_on;        /* every allocation after fail_nth fails too */

static void read_settings(void) {
  const char* size = getenv("KEMFORGE_SHIM_BLOCK_SIZE");
  const char* after = getenv("KEMFORGE_SHIM_FAIL_AFTER");
  const char* nth = getenv("KEMFORGE_SHIM_FAIL_NTH");
  const char* on = getenv("KEMFORGE_SHIM_FAIL_ON");
  block_size = -1;
  if (size != NULL && after != NULL) {
    block_size = strtol(size, NULL, 10);
    successes_left = strtol(after, NULL, 10);
  }
  if (nth != NULL) fail_nth = strtol(nth, NULL, 10);
  fail_on = on != NULL && on[0] == '1';
}

/* ---- where the program allocates ---- */

struct _Unwind_Context;
typedef int (*unwind_trace_fn)(struct _Unwind_Context*, void*);
static int (*unwind_backtrace)(unwind_trace_fn, void*);
static uintptr_t (*unwind_get_ip)(struct _Unwind_Context*);
static uintptr_t program_start, program_end; /* the program's own code, loaded */
static char sites[1 << 21];                  /* the lines for KEMFORGE_SHIM_SITES_TO */
static size_t sites_length;
static int tracing; /* inside the unwinder, whose own allocations are not counted */

static int find_program(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  (void)data;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
    if (segment->p_type != PT_LOAD || !(segment->p_flags & PF_X)) continue;
    program_start = info->dlpi_addr + segment->p_vaddr;
    program_end = program_start + segment->p_memsz;
  }
  return 1; /* the first object is the program */
}

static int note_frame(struct _Unwind_Context* context, void* data) {
  uintptr_t ip = unwind_get_ip(context);
  if (ip >= program_start && ip < program_end) {
    *(uintptr_t*)data = ip - program_start;
    return 5; /* _URC_END_OF_STACK: stop here */
  }
  return 0;
}

static void note_site(void) {
  uintptr_t site = 0;
  if (unwind_backtrace != NULL) {
    tracing = 1;
    unwind_backtrace(note_frame, &site);
    tracing = 0;
  }
  if (sites_length + 24 < sizeof sites)
    sites_length += (size_t)snprintf(sites + sites_length, 24, "%lx\n", (unsigned long)site);
}

static void write_file(const char* path, const char* text, size_t length) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (write(fd, text, length) < 0) {
  }
  close(fd);
}

/* Does this allocation fail? */
static int refused(size_t size) {
  if (block_size == -2) read_settings();
  if (in_main && !tracing) {
    ++counted;
    if (unwind_get_ip != NULL) note_site();
    if (fail_nth > 0 && (counted == fail_nth || (fail_on && counted > fail_nth))) return 1;
  }
  if (block_size >= 0 && (long)size == block_size) {
    if (successes_left == 0) return 1;
    --successes_left;
  }
  return 0;
}

/* A refusal as the C library gives it. */
static void* no_memory(void) {
  errno = ENOMEM;
  return NULL;
}

void* malloc(size_t size) { return refused(size) ? no_memory() : __libc_malloc(size); }

void* calloc(size_t count, size_t size) {
  return refused(count * size) ? no_memory() : __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  return refused(size) ? no_memory() : __libc_realloc(block, size);
}

/* Writes the count and the sites without the heap: their own files must not be counted. */
static void write_count(void) {
  if (!in_main) return;
  in_main = 0;
  const char* path = getenv("KEMFORGE_SHIM_COUNT_TO");
  if (path != NULL) {
    char text[32];
    int length = snprintf(text, sizeof text, "%ld\n", counted);
    write_file(path, text, (size_t)length);
  }
  path = getenv("KEMFORGE_SHIM_SITES_TO");
  if (path != NULL) write_file(path, sites, sites_length);
}

/* main itself, started with counting on. */
static int (*real_main)(int, char**, char**);

static int counted_main(int argc, char** argv, char** envp) {
  if (block_size == -2) read_settings();
  atexit(write_count); /* registered before main's own exit handlers, so run after them */
  if (getenv("KEMFORGE_SHIM_SITES_TO") != NULL) {
    dl_iterate_phdr(find_program, NULL);
    unwind_backtrace = (int (*)(unwind_trace_fn, void*))dlsym(RTLD_DEFAULT, "_Unwind_Backtrace");
    unwind_get_ip = (uintptr_t(*)(struct _Unwind_Context*))dlsym(RTLD_DEFAULT, "_Unwind_GetIP");
  }
  in_main = 1;
  return real_main(argc, argv, envp);
}

typedef int (*start_main_fn)(int (*)(int, char**, char**), int, char**, void (*)(void),
                             void (*)(void), void (*)(void), void*);

int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*rtld_fini)(void), void* stack_end) {
  start_main_fn real_start = (start_main_fn)dlsym(RTLD_NEXT, "__libc_start_main");
  real_main = main;
  return real_start(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}

int fsync(int fd) {
  const char* slow = getenv("KEMFORGE_SHIM_SLOW_FSYNC");
  if (slow != NULL) {
    long ms = strtol(slow, NULL, 10);
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
  }
  const char* command = getenv("KEMFORGE_SHIM_AT_FSYNC");
  if (command != NULL) {
    static char held[4096];
    snprintf(held, sizeof held, "%s", command);
    unsetenv("KEMFORGE_SHIM_AT_FSYNC");
    if (system(held) != 0) {
    }
  }
  int (*real_fsync)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  return real_fsync(fd);
}
