// The platform calls on Windows. Names ignore letter case and '\' and '/' both separate
// directories natively; what is left is to read in binary mode, to refuse devices, which
// answer to names such as CON or NUL.txt in every directory, and to pass every name to the
// system's wide calls (wide_name.h).

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/device_names.h"
#include "platform/directory.h"
#include "platform/host_system.h"
#include "platform/system.h"
#include "platform/wide_name.h"

namespace {

// The path with its last component spelled as the directory holds it: the file system matches
// names in any letter case, and a message should name the file an editor will find.
void name_as_held(const char* path, const wide_name& wide, char* opened, size_t size) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(wide.text, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);
  const wchar_t* wide_last = wide.text;
  for (const wchar_t* c = wide.text; *c != L'\0'; ++c)
    if (*c == L'/' || *c == L'\\' || (*c == L':' && c == wide.text + 1)) wide_last = c + 1;
  // Found by its short 8.3 alias: the name typed is the one to show.
  if (CompareStringOrdinal(found.cFileName, -1, wide_last, -1, TRUE) != CSTR_EQUAL) return;
  const char* last = path;
  for (const char* c = path; *c != '\0'; ++c)
    if (*c == '/' || *c == '\\' || (*c == ':' && c == path + 1)) last = c + 1;
  char held[MAX_PATH * 3 + 1];
  if (utf8_from_wide(found.cFileName, held, sizeof held))
    snprintf(opened, size, "%.*s%s", static_cast<int>(last - path), path, held);
}

}  // namespace

int system_open_input(const char* path, char* opened, size_t size) {
  if (opened != nullptr && size > 0) snprintf(opened, size, "%s", path);
  if (path[0] == '\0') {
    errno = ENOENT;
    return -1;
  }
  wide_name wide;
  if (!wide_from_utf8(path, wide)) return -1;
  if (wcspbrk(wide.text, L"*?") != nullptr) {  // no file has such a name
    errno = ENOENT;
    return -1;
  }
  if (opened != nullptr && size > 0) name_as_held(path, wide, opened, size);
  if (is_device_name(path)) {
    errno = ENODEV;
    return -1;
  }
  DWORD attributes = GetFileAttributesW(wide.text);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return -1;
  }
  int fd = _wopen(wide.text, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return -1;
  // Whatever the name, only a file on a disk is a description file.
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) {
    _close(fd);
    errno = ENODEV;
    return -1;
  }
  return fd;
}

// The file system ignores letter case itself: a name that differs only in case opened already.
bool directory_names(const char*, void (*)(void*, const char*), void*) { return false; }

long system_read(int fd, char* buffer, size_t size) {
  unsigned int chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
  for (;;) {
    int n = _read(fd, buffer, chunk);
    if (n >= 0 || errno != EINTR) return n;
  }
}

void system_close(int fd) { _close(fd); }

bool system_local_time(long long seconds, struct tm& local) {
  time_t when = static_cast<time_t>(seconds);
  _tzset();
  // The C runtime converts no moment before 1970 or after the year 3000.
  return localtime_s(&local, &when) == 0;
}

namespace {

UINT console_output_cp = 0;  // the console's own code page, given back at the end
bool descriptor_closed[3];   // as console_guard_descriptors found 0, 1 and 2

void give_back_code_page() {
  fflush(stdout);
  SetConsoleOutputCP(console_output_cp);
}

}  // namespace

void console_guard_descriptors() {
  // Names are UTF-8 inside the program: a console shows them as typed only in its UTF-8 code
  // page. Output to a file or a pipe is the same bytes either way.
  DWORD mode;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) && GetConsoleOutputCP() != CP_UTF8) {
    console_output_cp = GetConsoleOutputCP();
    if (SetConsoleOutputCP(CP_UTF8)) atexit(give_back_code_page);
  }

  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    descriptor_closed[fd] = true;
    int null_fd = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      _dup2(null_fd, fd);
      _close(null_fd);
    }
  }
  // The text rules of the console stream drop CRs and stop at Ctrl-Z themselves; the C
  // runtime's text mode would stop at Ctrl-Z before them. Output stays in text mode, so
  // that every line end reaches the console as CR LF.
  _setmode(0, _O_BINARY);
}

bool console_descriptor_was_closed(int fd) { return fd >= 0 && fd <= 2 && descriptor_closed[fd]; }

bool system_name_is_valid(const char* name) {
  wide_name wide;
  return wide_from_utf8(name, wide);
}

bool system_output_shows_colour() { return false; }

std::string system_home_folder() {
  const wchar_t* profile = _wgetenv(L"USERPROFILE");
  char home[WIDE_NAME_SIZE * 3];
  if (profile == nullptr || !utf8_from_wide(profile, home, sizeof home)) return "";
  return home;
}

const char* system_code_pages() { return "CODE.md in the codes folder beside kemcheck.exe"; }

std::string system_code_page_file(const char* code) {
  wchar_t module[WIDE_NAME_SIZE];
  const DWORD length = GetModuleFileNameW(nullptr, module, WIDE_NAME_SIZE);
  if (length == 0 || length >= WIDE_NAME_SIZE) return "";
  char path[WIDE_NAME_SIZE * 3];
  if (!utf8_from_wide(module, path, sizeof path)) return "";
  std::string folder = path;
  const size_t last = folder.find_last_of("\\/");
  folder = last == std::string::npos ? "" : folder.substr(0, last + 1);
  return folder + "codes\\" + code + ".md";
}

void system_output_as_bytes() {
  fflush(stdout);
  _setmode(1, _O_BINARY);
}
