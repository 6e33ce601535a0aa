/*
 * Decides from the spelling of a path alone, without asking the file system: it cuts out the base
 * name, raises it to capitals and compares it with the reserved names.
 */
#include "platform/device_names.h"

#include <cstring>

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool is_device_name(const char* path) {
  const char* leaf = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') leaf = p + 1;

  // The base name: up to the first dot; blanks before the dot do not count either.
  size_t length = 0;
  while (leaf[length] != '\0' && leaf[length] != '.') ++length;
  while (length > 0 && leaf[length - 1] == ' ') --length;
  char base[5] = "";
  // Leaves at most four characters for base, plus the terminator. For "C:\con .txt" the leaf is
  // "con .txt", trimmed to length 3 and matched as CON.
  if (length < 3 || length > 4) return false;
  for (size_t i = 0; i < length; ++i) base[i] = upper(leaf[i]);
  base[length] = '\0';

  static const char* const three[] = {"CON", "PRN", "AUX", "NUL"};
  if (length == 3) {
    for (const char* name : three)
      if (strcmp(base, name) == 0) return true;
    return false;
  }
  return (strncmp(base, "COM", 3) == 0 || strncmp(base, "LPT", 3) == 0) && base[3] >= '1' &&
         base[3] <= '9';
}
