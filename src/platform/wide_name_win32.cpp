// Names on Windows: conversions between the program's UTF-8 and the system's UTF-16, with
// invalid input refused rather than replaced.

#include "platform/wide_name.h"

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool wide_from_utf8(const char* utf8, wide_name& wide) {
  if (utf8[0] == '\0') {
    wide.text[0] = L'\0';
    return true;
  }
  // Length -1 converts the terminating zero too, so success gives at least 1 and 0 can only mean
  // failure; the name itself has room for 4095 units.
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.text,
                              static_cast<int>(WIDE_NAME_SIZE));
  if (n > 0) return true;
  errno = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EILSEQ;
  return false;
}

bool utf8_from_wide(const wchar_t* wide, char* utf8, size_t size) {
  if (size == 0) return false;
  if (wide[0] == L'\0') {
    utf8[0] = '\0';
    return true;
  }
  // The zero counts towards size here as well: "é" needs 3 bytes, two for the letter and one for
  // the zero.
  int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, utf8, static_cast<int>(size),
                              nullptr, nullptr);
  return n > 0;
}

size_t namespace_prefix_length(const char* name) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  // Each && stops at the first mismatch, so a name shorter than four characters is never read past
  // its zero. "//?/C:/x" gives 4, "\\server\x" gives 0.
  return separator(name[0]) && separator(name[1]) && (name[2] == '?' || name[2] == '.') &&
                 separator(name[3])
             ? 4
             : 0;
}

char** utf8_arguments(int argc, wchar_t** wargv, int& bad_argument) {
  bad_argument = 0;
  // One zeroed slot beyond argc leaves the null pointer that ends an argv.
  char** argv = static_cast<char**>(calloc(static_cast<size_t>(argc) + 1, sizeof(char*)));
  if (argv == nullptr) return nullptr;
  for (int i = 0; i < argc; ++i) {
    // Without a buffer the call only measures, zero included; 0 means a surrogate without its
    // pair.
    int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wargv[i], -1, nullptr, 0, nullptr,
                                   nullptr);
    argv[i] = size > 0 ? static_cast<char*>(malloc(static_cast<size_t>(size))) : nullptr;
    if (argv[i] == nullptr || WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wargv[i], -1,
                                                  argv[i], size, nullptr, nullptr) <= 0) {
      // A failed malloc ends here just as an unconvertible argument does.
      bad_argument = i;
      return nullptr;  // the program ends at once: what was converted need not be freed
    }
  }
  return argv;
}
