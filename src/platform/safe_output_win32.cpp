// The replace sequence on Windows: CreateFile with CREATE_NEW under a random name, the writes
// in binary mode (the writer puts CR LF itself), fflush, FlushFileBuffers, fclose, then
// MoveFileEx with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, which unlike rename
// replaces an existing file. Ctrl-C and Ctrl-Break remove the temporary file.

#define _CRT_RAND_S  // rand_s, the C runtime's cryptographic random numbers
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/device_names.h"
#include "platform/safe_output.h"

namespace {

char pending_temp[64];
volatile LONG temp_pending = 0;
char output_buffer[1 << 16];

BOOL WINAPI remove_temp_on_break(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) &&
      InterlockedCompareExchange(&temp_pending, 0, 1) == 1)
    DeleteFileA(pending_temp);
  return FALSE;  // the default handler ends the program
}

void watch_breaks(const char* temp_name) {
  snprintf(pending_temp, sizeof pending_temp, "%s", temp_name);
  InterlockedExchange(&temp_pending, 1);
  SetConsoleCtrlHandler(remove_temp_on_break, TRUE);
}

void unwatch_breaks() {
  InterlockedExchange(&temp_pending, 0);
  SetConsoleCtrlHandler(remove_temp_on_break, FALSE);
}

void drop_temp(safe_output& out) {
  if (out.file != nullptr) fclose(out.file);
  out.file = nullptr;
  unwatch_breaks();
  DeleteFileA(out.temp_name);
  out.temp_name[0] = '\0';
}

// Six characters of the name, from the system's random numbers.
void random_suffix(char* suffix) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static unsigned int fallback = 0;
  for (int i = 0; i < 6; ++i) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) value = GetTickCount() * 2654435761u + (fallback += 40503u);
    suffix[i] = letters[value % (sizeof letters - 1)];
  }
  suffix[6] = '\0';
}

}  // namespace

int safe_output_open(safe_output& out, const char* final_name) {
  out.file = nullptr;
  out.final_name = final_name;
  out.temp_name[0] = '\0';

  // A device is not a file, a directory is not replaced, and a read-only file stays as it is.
  if (is_device_name(final_name)) return 1;
  DWORD attributes = GetFileAttributesA(final_name);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
    return 1;
  if (strlen(final_name) + 9 > sizeof out.temp_name) return 1;

  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    char suffix[7];
    random_suffix(suffix);
    snprintf(out.temp_name, sizeof out.temp_name, ".%s.%s", final_name, suffix);
    handle = CreateFileA(out.temp_name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    out.temp_name[0] = '\0';
    return 1;
  }
  watch_breaks(out.temp_name);

  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    drop_temp(out);
    return 1;
  }
  out.file = _fdopen(fd, "wb");
  if (out.file == nullptr) {
    _close(fd);
    drop_temp(out);
    return 1;
  }
  setvbuf(out.file, output_buffer, _IOFBF, sizeof output_buffer);
  return 0;
}

int safe_output_commit(safe_output& out) {
  if (out.file == nullptr) return 1;
  bool ok = fflush(out.file) == 0 && ferror(out.file) == 0;
  // Reach the disk before the move, so a crash cannot leave an empty file under the name.
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out.file)));
  if (ok && !FlushFileBuffers(handle)) ok = false;

  FILE* file = out.file;
  out.file = nullptr;
  if (fclose(file) != 0) ok = false;
  if (ok && !MoveFileExA(out.temp_name, out.final_name,
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ok = false;
  if (!ok) {
    drop_temp(out);  // also when the move failed: the temporary file is never left behind
    return 1;
  }
  out.temp_name[0] = '\0';
  unwatch_breaks();
  return 0;
}

void safe_output_discard(safe_output& out) {
  if (out.temp_name[0] != '\0') drop_temp(out);
}
