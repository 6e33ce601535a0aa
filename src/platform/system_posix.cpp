// The platform calls on POSIX systems. Description files written on DOS and Windows name their
// inputs with '\', so every path taken from the user has it translated to '/'.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/directory.h"
#include "platform/host_system.h"
#include "platform/system.h"

// Wraps POSIX file, directory, time, console and environment calls behind plain functions that
// report failure by -1, false or an empty string. A path to open or list is copied into a fixed
// buffer with its separators translated, while system_file_version passes its path to stat
// unchanged. The descriptor from system_open_input goes to system_read and at last to
// system_close, which the caller must call. The only state kept is which standard descriptors
// console_guard_descriptors found closed, so it has to run before console_descriptor_was_closed
// can tell anything.
int system_open_input(const char* path, char* opened, size_t size) {
  if (opened != nullptr && size > 0) snprintf(opened, size, "%s", path);
  char host_path[4096];
  size_t path_len = strlen(path);
  if (path_len == 0 || path_len >= sizeof host_path) {
    errno = ENOENT;
    return -1;
  }
  // The bound is inclusive so that the terminating zero is copied too: "a\b" becomes "a/b" in four
  // bytes.
  for (size_t i = 0; i <= path_len; ++i) host_path[i] = path[i] == '\\' ? '/' : path[i];

  int fd = open(host_path, O_RDONLY | O_CLOEXEC);
  // A directory opens, but it is no description file: refused here, with the reason kept.
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    // Set after close, which may itself change errno.
    errno = EISDIR;
    return -1;
  }
  return fd;
}

long system_read(int fd, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    // A signal that arrives before any byte is read gives EINTR, which is no failure, so the read
    // starts again. 0 is the end of input.
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

void system_close(int fd) { close(fd); }

// Passes on "." and ".." too where the system lists them. The name belongs to the listing, so
// found must copy what it wants to keep.
bool directory_names(const char* dir, void (*found)(void* context, const char* name),
                     void* context) {
  char host_dir[4096];
  size_t length = strlen(dir);
  if (length >= sizeof host_dir) return false;
  for (size_t i = 0; i <= length; ++i) host_dir[i] = dir[i] == '\\' ? '/' : dir[i];
  DIR* listing = opendir(length > 0 ? host_dir : ".");
  if (listing == nullptr) return false;
  while (const dirent* entry = readdir(listing)) found(context, entry->d_name);
  closedir(listing);
  return true;
}

#ifndef __EMSCRIPTEN__  // the page has its own (local_time_web.cpp)
bool system_local_time(long long seconds, struct tm& local) {
  time_t when = static_cast<time_t>(seconds);
  if (static_cast<long long>(when) != seconds) return false;  // beyond a 32-bit time_t
  // localtime_r need not look at TZ itself.
  tzset();
  return localtime_r(&when, &local) != nullptr;
}
#endif

namespace {
bool descriptor_closed[3];  // as console_guard_descriptors found 0, 1 and 2
}  // namespace

void console_guard_descriptors() {
  // Goes upwards so that the lower descriptors are filled first: with 1 and 2 closed, the first
  // open gives 1 and the second 2.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    descriptor_closed[fd] = true;
    // The lowest free descriptor is the closed one, so the null device takes exactly its place.
    int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) close(null_fd);
  }
}

bool console_descriptor_was_closed(int fd) { return fd >= 0 && fd <= 2 && descriptor_closed[fd]; }

bool system_name_is_valid(const char*) { return true; }

bool system_has_windows_names() { return false; }

void system_write_standard_output(const char* bytes, size_t length) {
  fwrite(bytes, 1, length, stdout);
}

void system_write_standard_error(const char* bytes, size_t length) {
  fwrite(bytes, 1, length, stderr);
}

bool system_output_shows_colour() {
  const char* term = getenv("TERM");
  const char* no_color = getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset.
  return isatty(fileno(stdout)) != 0 && term != nullptr && strcmp(term, "dumb") != 0 &&
         (no_color == nullptr || no_color[0] == '\0');
}

std::string system_home_folder() {
  const char* home = getenv("HOME");
  // A std::string must not be built from null.
  return home != nullptr ? home : "";
}

const char* system_code_pages() { return "/usr/share/doc/kemforge/codes/CODE.md"; }

std::string system_code_page_file(const char* code) {
  return std::string("/usr/share/doc/kemforge/codes/") + code + ".md";
}

void system_output_as_bytes() {}

namespace {

void version_from_stat(const struct stat& st, file_version& version) {
  version.known = true;
  version.regular = S_ISREG(st.st_mode);
  version.device = static_cast<unsigned long long>(st.st_dev);
  version.number = static_cast<unsigned long long>(st.st_ino);
  version.links = static_cast<unsigned long long>(st.st_nlink);
  version.size = static_cast<unsigned long long>(st.st_size);
  // Seconds are widened before multiplying: 2 s and 5 ns give 2000000005.
  version.written_ns =
      static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

bool system_file_version(const char* path, file_version& version) {
  struct stat st;
  // stat follows a symbolic link, so the version is that of its target. On failure version is left
  // untouched.
  if (stat(path, &st) != 0) return false;
  version_from_stat(st, version);
  return true;
}

bool system_descriptor_version(int fd, file_version& version) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  version_from_stat(st, version);
  return true;
}
