// The platform calls on POSIX systems. Description files written on DOS and Windows name their
// inputs with '\' and in any letter case, so the opening of an input makes up for both.

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/scratch_file.h"
#include "platform/system.h"

namespace {

// Names the file opened: the path as given up to its last separator, then leaf.
void name_opened(char* opened, size_t size, const char* path, const char* leaf) {
  if (opened == nullptr || size == 0) return;
  const char* slash = strrchr(path, '/');
  const char* backslash = strrchr(path, '\\');
  const char* last = slash > backslash ? slash : backslash;
  int prefix = last != nullptr ? static_cast<int>(last - path) + 1 : 0;
  snprintf(opened, size, "%.*s%s", prefix, path, leaf);
}

// Opens the file whose name matches the last component of path in every letter but case,
// within the directory path names. Returns the descriptor, or -1 with errno ENOENT when there
// is no such file, or with the reason the one found could not be opened. found_name receives its
// name.
int open_ignoring_case(const char* path, char* found_name, size_t found_size) {
  const char* slash = strrchr(path, '/');
  const char* leaf = slash ? slash + 1 : path;
  if (*leaf == '\0') return -1;

  // The directory as typed, with its closing '/'; empty for the current directory.
  char dir_prefix[4096];
  size_t prefix_length = slash ? static_cast<size_t>(slash - path) + 1 : 0;
  if (prefix_length >= sizeof dir_prefix) return -1;
  memcpy(dir_prefix, path, prefix_length);
  dir_prefix[prefix_length] = '\0';

  DIR* dir = opendir(prefix_length > 0 ? dir_prefix : ".");
  if (dir == nullptr) {
    errno = ENOENT;  // nothing to look through: the name as given is what was not found
    return -1;
  }
  char best[sizeof(dirent::d_name)] = "";
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, leaf) != 0) continue;
    if (!found || strcmp(entry->d_name, best) < 0) {
      snprintf(best, sizeof best, "%s", entry->d_name);
      found = true;
    }
  }
  closedir(dir);
  if (!found) {
    errno = ENOENT;
    return -1;
  }
  snprintf(found_name, found_size, "%s", best);
  char full[4096 + 256];
  snprintf(full, sizeof full, "%s%s", dir_prefix, best);
  return open(full, O_RDONLY | O_CLOEXEC);
}

}  // namespace

int system_open_input(const char* path, char* opened, size_t size) {
  char host_path[4096];
  size_t path_len = strlen(path);
  if (path_len == 0 || path_len >= sizeof host_path) {
    errno = ENOENT;
    return -1;
  }
  for (size_t i = 0; i <= path_len; ++i) host_path[i] = path[i] == '\\' ? '/' : path[i];

  const char* leaf = strrchr(path, '/');
  const char* back = strrchr(path, '\\');
  leaf = (leaf > back ? leaf : back);
  leaf = leaf != nullptr ? leaf + 1 : path;
  name_opened(opened, size, path, leaf);
  int fd = open(host_path, O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    char found[sizeof(dirent::d_name)] = "";
    fd = open_ignoring_case(host_path, found, sizeof found);
    if (found[0] != '\0') name_opened(opened, size, path, found);
  }
  // A directory opens, but it is no description file: refused here, with the reason kept.
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

long system_read(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

void system_close(int fd) { close(fd); }

#ifndef __EMSCRIPTEN__  // the page has its own (local_time_web.cpp)
bool system_local_time(long long seconds, struct tm& local) {
  time_t when = static_cast<time_t>(seconds);
  if (static_cast<long long>(when) != seconds) return false;  // beyond a 32-bit time_t
  tzset();
  return localtime_r(&when, &local) != nullptr;
}
#endif

void console_guard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    // The lowest free descriptor is the closed one, so the null device takes exactly its place.
    int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) close(null_fd);
  }
}

FILE* scratch_file_create() { return tmpfile(); }
