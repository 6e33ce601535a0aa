// The replace sequence on Windows: CreateFileW with CREATE_NEW under a random name, hidden and
// marked temporary, the writes in binary mode (the writer puts CR LF itself), fflush,
// FlushFileBuffers, fclose, then ReplaceFileW where a file of the name exists, so that it keeps
// its attributes, ACL and streams, or MoveFileExW with MOVEFILE_WRITE_THROUGH where none does
// or where the name is a link (a reparse point), which is replaced itself.
// The temporary file is opened with FILE_SHARE_DELETE, so that the handler of Ctrl-C,
// Ctrl-Break and the closing of the console can delete it while it is being written.

#define _CRT_RAND_S  // rand_s, the C runtime's cryptographic random numbers
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/device_names.h"
#include "platform/safe_output.h"
#include "platform/wide_name.h"

namespace {

wchar_t pending_temp[WIDE_NAME_SIZE];
volatile LONG temp_pending = 0;
char output_buffer[1 << 16];

BOOL WINAPI remove_temp_on_break(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) &&
      InterlockedCompareExchange(&temp_pending, 0, 1) == 1)
    DeleteFileW(pending_temp);
  return FALSE;  // the default handler ends the program
}

void watch_breaks(const wide_name& temp_name) {
  wcscpy(pending_temp, temp_name.text);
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
  wide_name temp;
  if (wide_from_utf8(out.temp_name, temp)) DeleteFileW(temp.text);
  out.temp_name[0] = '\0';
}

// The length of the folder part of a name: up to and with its last '/' or '\\', or its drive
// ("d:"); 0 for a bare name.
size_t folder_length(const char* name) {
  size_t length = name[0] != '\0' && name[1] == ':' ? 2 : 0;
  for (size_t i = 0; name[i] != '\0'; ++i)
    if (name[i] == '/' || name[i] == '\\') length = i + 1;
  return length;
}

// Another program (an indexer, a virus scanner) may hold the file for a moment.
bool is_passing(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

const wchar_t* full_path(const wide_name& name, wide_name& full) {
  DWORD length = GetFullPathNameW(name.text, WIDE_NAME_SIZE, full.text, nullptr);
  return length > 0 && length < WIDE_NAME_SIZE ? full.text : name.text;
}

// Gives the temporary file the final name. Returns 0; 1 when the final name keeps what it
// held; 2 when the old file is gone and only the temporary file holds the description.
int replace_final(const wide_name& temp, const wide_name& final_name) {
  // The description is no longer temporary: what the final file keeps of it is an archive
  // file's attributes, or those of the file it replaces.
  SetFileAttributesW(temp.text, FILE_ATTRIBUTE_ARCHIVE);
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (attempt > 0) Sleep(50);
    DWORD error;
    const DWORD attributes = GetFileAttributesW(final_name.text);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return 1;  // a folder took the name meanwhile: never replaced
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (MoveFileExW(temp.text, final_name.text, MOVEFILE_WRITE_THROUGH)) return 0;
      error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) continue;  // one came
    } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // A link is replaced itself, as on POSIX systems; what it points to is never touched,
      // whatever a replacing call would do with it.
      if (MoveFileExW(temp.text, final_name.text,
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
      error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) continue;
    } else {
      // Another program holding the file is waited for before the call: a replace that fails on
      // it may leave a file of its own in the folder.
      HANDLE held = CreateFileW(final_name.text, DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (held == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) continue;
      } else {
        CloseHandle(held);
      }
      // Full paths: some implementations of the call look for the folder in the name.
      wide_name full_final, full_temp;
      const wchar_t* replaced = full_path(final_name, full_final);
      if (ReplaceFileW(replaced, full_path(temp, full_temp), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        // The call keeps the old file's attributes; where it does not, they are set here.
        const DWORD kept =
            attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (GetFileAttributesW(replaced) != kept)
          SetFileAttributesW(replaced, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
        return 0;
      }
      error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) continue;  // the old file went meanwhile
      if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
          error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The old file was moved away, the new one not moved in: put it in by name.
        if (MoveFileExW(temp.text, final_name.text,
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
          return 0;
        return GetFileAttributesW(final_name.text) == INVALID_FILE_ATTRIBUTES ? 2 : 1;
      }
    }
    if (!is_passing(error)) return 1;
  }
  return 1;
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
  wide_name wide_final, wide_temp;
  if (!wide_from_utf8(final_name, wide_final)) return 1;
  DWORD attributes = GetFileAttributesW(wide_final.text);
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
    return 1;
  if (strlen(final_name) + 9 > sizeof out.temp_name) return 1;

  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    char suffix[7];
    random_suffix(suffix);
    const size_t folder = folder_length(final_name);
    snprintf(out.temp_name, sizeof out.temp_name, "%.*s.%s.%s", static_cast<int>(folder),
             final_name, final_name + folder, suffix);
    if (!wide_from_utf8(out.temp_name, wide_temp)) break;
    handle = CreateFileW(wide_temp.text, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    out.temp_name[0] = '\0';
    return 1;
  }
  watch_breaks(wide_temp);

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

int safe_output_commit(safe_output& out) { return safe_output_commit_if(out, nullptr, nullptr); }

int safe_output_commit_if(safe_output& out, bool (*still_there)(void* context), void* context) {
  if (out.file == nullptr) return 1;
  bool ok = fflush(out.file) == 0 && ferror(out.file) == 0;
  // Reach the disk before the move, so a crash cannot leave an empty file under the name.
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out.file)));
  if (ok && !FlushFileBuffers(handle)) ok = false;

  FILE* file = out.file;
  out.file = nullptr;
  if (fclose(file) != 0) ok = false;
  if (ok && still_there != nullptr && !still_there(context)) {
    drop_temp(out);
    return 2;
  }
  wide_name temp, final_name;
  if (ok && (!wide_from_utf8(out.temp_name, temp) || !wide_from_utf8(out.final_name, final_name)))
    ok = false;
  if (ok) {
    int replaced = replace_final(temp, final_name);
    if (replaced == 2) {
      // The system took the old file away and kept the new one from its place: the temporary
      // file is now the only copy of the description and stays, under its own name.
      unwatch_breaks();
      out.temp_name[0] = '\0';
      return 1;
    }
    ok = replaced == 0;
  }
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
