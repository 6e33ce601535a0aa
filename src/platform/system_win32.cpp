// The platform calls on Windows. Names ignore letter case and '\' and '/' both separate
// directories natively; what is left is to read in binary mode, to refuse devices, which
// answer to names such as CON or NUL.txt in every directory, and to pass every name to the
// system's wide calls (wide_name.h). A console is written and read in UTF-16, so that what
// the program says and what is typed are the characters they are, whatever its code page.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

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
  // No file has such a name; the '?' of a "\\?\" prefix is part of no name.
  if (strpbrk(path + namespace_prefix_length(path), "*?") != nullptr) {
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

namespace {

// Standard input where it is a console: what is typed is read there as UTF-16 and given to the
// program as UTF-8, whatever the console's code page, as a byte read would give it in that code
// page (and a letter outside it as '?'). A file or a pipe gives its bytes as they are.
HANDLE input_console = nullptr;
// Set by the handler of Ctrl-C, Ctrl-Break and the closing of the console: the read that the
// event cut short is no end of input, and the event ends the program.
HANDLE console_break = nullptr;

constexpr DWORD CONSOLE_READ = 4096;  // UTF-16 units read at a time

// What one read of the console gave, as UTF-8, and how far the program has taken it; the first
// half of a surrogate pair that ended a read, kept for the next.
char typed[CONSOLE_READ * 3 + 4];
size_t typed_length = 0;
size_t typed_taken = 0;
wchar_t typed_high_surrogate = 0;

BOOL WINAPI note_console_break(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)
    SetEvent(console_break);
  return FALSE;  // the default handler ends the program
}

void take_console_input(HANDLE input) {
  DWORD mode;
  if (!GetConsoleMode(input, &mode)) return;
  console_break = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (console_break == nullptr) return;  // then read as bytes, as before
  input_console = input;
  SetConsoleCtrlHandler(note_console_break, TRUE);
}

// Reads the console until it gives at least one character. A read that gives none was cut
// short by Ctrl-C or Ctrl-Break: the program waits for the event to end it, where it does;
// where the program ignores Ctrl-C (it was started so), nothing ends and the console is read
// again. Returns false when the console cannot be read.
bool read_console() {
  wchar_t wide[CONSOLE_READ + 1];
  DWORD count = 0;
  for (;;) {
    DWORD held = 0;
    if (typed_high_surrogate != 0) {
      wide[0] = typed_high_surrogate;
      held = 1;
    }
    count = 0;
    const BOOL read =
        ReadConsoleW(input_console, wide + held, CONSOLE_READ - held, &count, nullptr);
    if (!read && GetLastError() != ERROR_OPERATION_ABORTED) return false;
    if (read && count > 0) {
      count += held;
      typed_high_surrogate = 0;
      break;
    }
    if (WaitForSingleObject(console_break, 1000) == WAIT_OBJECT_0) {
      // The default handler ends the program on its own thread; nothing more is read or written.
      for (;;) Sleep(INFINITE);
    }
  }
  if (wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF) {
    typed_high_surrogate = wide[--count];  // its second half comes with the next read
    if (count == 0) return read_console();
  }
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(count), typed,
                                         static_cast<int>(sizeof typed), nullptr, nullptr);
  if (length <= 0) return false;
  typed_length = static_cast<size_t>(length);
  typed_taken = 0;
  return true;
}

long read_console_bytes(char* buffer, size_t size) {
  if (typed_taken == typed_length && !read_console()) {
    errno = EIO;
    return -1;
  }
  const size_t given = size < typed_length - typed_taken ? size : typed_length - typed_taken;
  memcpy(buffer, typed + typed_taken, given);
  typed_taken += given;
  return static_cast<long>(given);
}

}  // namespace

long system_read(int fd, char* buffer, size_t size) {
  if (input_console != nullptr && size > 0 &&
      reinterpret_cast<HANDLE>(_get_osfhandle(fd)) == input_console)
    return read_console_bytes(buffer, size);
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

// The console the program found on standard output, and what it changed there, given back on
// every way out: the end of the program, Ctrl-C, Ctrl-Break and the closing of the window.
HANDLE output_console = nullptr;  // null: standard output is a file, a pipe or nothing
HANDLE error_console = nullptr;   // the same for standard error
UINT console_output_cp = 0;       // the code pages found, set back where they changed
UINT console_input_cp = 0;
DWORD console_mode = 0;  // the output mode found
bool console_mode_changed = false;
bool console_shows_escapes = false;  // the console takes colour sequences
volatile LONG console_given_back = 0;
bool descriptor_closed[3];  // as console_guard_descriptors found 0, 1 and 2

// Safe from the thread the system starts for a break: nothing here touches the C library.
void give_back_console() {
  if (InterlockedExchange(&console_given_back, 1) != 0) return;
  if (GetConsoleOutputCP() != console_output_cp) SetConsoleOutputCP(console_output_cp);
  if (GetConsoleCP() != console_input_cp) SetConsoleCP(console_input_cp);
  if (console_mode_changed) SetConsoleMode(output_console, console_mode);
}

void give_back_console_at_exit() {
  fflush(stdout);
  give_back_console();
}

BOOL WINAPI give_back_console_on_break(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)
    give_back_console();
  return FALSE;  // the default handler ends the program
}

// Names are UTF-8 inside the program: a console shows them as typed only in its UTF-8 code
// page (what the program itself says goes to it as UTF-16, console_write_standard_output).
// Colour sequences are shown where the console can be told to. Output to a file or a pipe is
// the same bytes either way.
void take_console(HANDLE output) {
  DWORD mode;
  if (!GetConsoleMode(output, &mode)) return;
  output_console = output;
  console_output_cp = GetConsoleOutputCP();
  console_input_cp = GetConsoleCP();
  console_mode = mode;
  console_shows_escapes = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  if (!console_shows_escapes &&
      SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    console_mode_changed = true;
    console_shows_escapes = true;
  }
  // The handler comes before any of the output's: those the program installs later run first.
  SetConsoleCtrlHandler(give_back_console_on_break, TRUE);
  atexit(give_back_console_at_exit);
  if (console_output_cp != CP_UTF8) SetConsoleOutputCP(CP_UTF8);
}

constexpr size_t CONSOLE_PIECE = 2048;  // bytes converted at a time

// A console written to, and a UTF-8 character cut at the end of one write, kept for the next.
struct console_writer {
  HANDLE* console;
  char cut_character[4];
  size_t cut_length;
};
console_writer output_writer = {&output_console, {}, 0};
console_writer error_writer = {&error_console, {}, 0};

// The length of bytes without a character cut at its end.
size_t whole_characters(const char* bytes, size_t length) {
  size_t start = length;
  while (start > 0 && length - start < 3 && (bytes[start - 1] & 0xC0) == 0x80) --start;
  if (start == 0) return length;
  const unsigned char lead = static_cast<unsigned char>(bytes[start - 1]);
  const size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return needed > length - (start - 1) ? start - 1 : length;
}

// Writes whole UTF-8 characters to the console as UTF-16, each line end as CR LF, as the C
// library's text mode writes it to a file.
void write_console_text(HANDLE console, const char* bytes, size_t length) {
  if (length == 0) return;
  wchar_t wide[CONSOLE_PIECE + 4];  // a byte gives at most one UTF-16 unit
  int count = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(length), wide,
                                  static_cast<int>(std::size(wide)));
  if (count <= 0) return;
  wchar_t shown[2 * std::size(wide)];
  DWORD shown_length = 0;
  for (int i = 0; i < count; ++i) {
    if (wide[i] == L'\n') shown[shown_length++] = L'\r';
    shown[shown_length++] = wide[i];
  }
  for (DWORD done = 0; done < shown_length;) {
    DWORD written = 0;
    if (!WriteConsoleW(console, shown + done, shown_length - done, &written, nullptr) ||
        written == 0)
      return;
    done += written;
  }
}

// Gives the console the bytes in whole characters, the cut one kept for the next write.
void write_console(console_writer& writer, const char* bytes, size_t length) {
  while (length > 0) {
    char piece[CONSOLE_PIECE + sizeof writer.cut_character];
    memcpy(piece, writer.cut_character, writer.cut_length);
    const size_t taken = length < CONSOLE_PIECE ? length : CONSOLE_PIECE;
    memcpy(piece + writer.cut_length, bytes, taken);
    const size_t piece_length = writer.cut_length + taken;
    bytes += taken;
    length -= taken;
    const size_t whole = whole_characters(piece, piece_length);
    writer.cut_length = piece_length - whole;
    memcpy(writer.cut_character, piece + whole, writer.cut_length);
    write_console_text(*writer.console, piece, whole);
  }
}

}  // namespace

void console_guard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    descriptor_closed[fd] = true;
    int null_fd = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      _dup2(null_fd, fd);
      _close(null_fd);
    }
  }
  take_console(reinterpret_cast<HANDLE>(_get_osfhandle(1)));
  DWORD mode;
  const HANDLE error = reinterpret_cast<HANDLE>(_get_osfhandle(2));
  if (GetConsoleMode(error, &mode)) error_console = error;
  // The text rules of the console stream drop CRs and stop at Ctrl-Z themselves; the C
  // runtime's text mode would stop at Ctrl-Z before them. Output stays in text mode, so
  // that every line end reaches a file or a pipe as CR LF.
  _setmode(0, _O_BINARY);
  take_console_input(reinterpret_cast<HANDLE>(_get_osfhandle(0)));
}

void system_write_standard_output(const char* bytes, size_t length) {
  if (output_console == nullptr) {
    fwrite(bytes, 1, length, stdout);
    return;
  }
  fflush(stdout);  // what went there through the C library comes first
  write_console(output_writer, bytes, length);
}

void system_write_standard_error(const char* bytes, size_t length) {
  if (error_console == nullptr)
    fwrite(bytes, 1, length, stderr);
  else
    write_console(error_writer, bytes, length);
}

bool console_descriptor_was_closed(int fd) { return fd >= 0 && fd <= 2 && descriptor_closed[fd]; }

bool system_name_is_valid(const char* name) {
  wide_name wide;
  return wide_from_utf8(name, wide);
}

bool system_output_shows_colour() {
  const char* no_color = getenv("NO_COLOR");
  return console_shows_escapes && (no_color == nullptr || no_color[0] == '\0');
}

bool system_has_windows_names() { return true; }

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

namespace {

bool version_from_handle(HANDLE handle, file_version& version) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    errno = EIO;
    return false;
  }
  version.known = true;
  version.regular = GetFileType(handle) == FILE_TYPE_DISK &&
                    (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  version.device = info.dwVolumeSerialNumber;
  version.number =
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  version.links = info.nNumberOfLinks;
  version.size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // FILETIME counts 100 ns.
  version.written_ns =
      static_cast<long long>(
          (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
          info.ftLastWriteTime.dwLowDateTime) *
      100;
  return true;
}

}  // namespace

bool system_file_version(const char* path, file_version& version) {
  wide_name wide;
  if (!wide_from_utf8(path, wide)) return false;
  HANDLE handle = CreateFileW(wide.text, FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return false;
  }
  const bool known = version_from_handle(handle, version);
  CloseHandle(handle);
  return known;
}

bool system_descriptor_version(int fd, file_version& version) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  return version_from_handle(handle, version);
}
