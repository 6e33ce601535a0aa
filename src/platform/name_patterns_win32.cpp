// The expansion of name patterns on Windows, which a POSIX shell does for its programs and cmd
// does not. Part of kemcheck, which keeps the names in standard containers.

#include "platform/name_patterns.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/wide_name.h"

namespace {

wchar_t fold(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// Matches as the file system compares names: ASCII letters in either case.
bool matches(const wchar_t* pattern, const wchar_t* name) {
  if (*pattern == L'\0') return *name == L'\0';
  if (*pattern == L'*') {
    for (const wchar_t* rest = name;; ++rest) {
      if (matches(pattern + 1, rest)) return true;
      if (*rest == L'\0') return false;
    }
  }
  if (*name == L'\0') return false;
  if (*pattern != L'?' && fold(*pattern) != fold(*name)) return false;
  return matches(pattern + 1, name + 1);
}

}  // namespace

int match_names(const char* pattern, void (*found)(void* context, const char* name),
                void* context) {
  // The '?' of a "\\?\" prefix is the system's, not a pattern's.
  if (strpbrk(pattern + namespace_prefix_length(pattern), "*?") == nullptr) return 0;
  size_t folder_length = 0;
  for (size_t i = 0; pattern[i] != '\0'; ++i)
    if (pattern[i] == '/' || pattern[i] == '\\' || (pattern[i] == ':' && i == 1))
      folder_length = i + 1;
  const std::string folder(pattern, folder_length);
  wide_name wide_pattern, listing;
  if (!wide_from_utf8(pattern + folder_length, wide_pattern) ||
      !wide_from_utf8((folder + "*").c_str(), listing))
    return 0;

  // The long names only: the folder's listing is matched here, so that a short 8.3 alias
  // ("LONGNA~1.KEM" of "longname.kemx") never makes a name match that does not.
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(listing.text, &entry);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    char name[MAX_PATH * 3 + 1];
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        matches(wide_pattern.text, entry.cFileName) &&
        utf8_from_wide(entry.cFileName, name, sizeof name))
      names.push_back(folder + name);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  // In the order of the bytes, ASCII letters in either case alike, as the POSIX build's shell
  // would sort them in the C locale apart from letter case.
  auto key = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  std::sort(names.begin(), names.end(), [key](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [key](char x, char y) {
          return key(static_cast<unsigned char>(x)) < key(static_cast<unsigned char>(y));
        });
  });
  for (const std::string& name : names) found(context, name.c_str());
  return static_cast<int>(names.size());
}
