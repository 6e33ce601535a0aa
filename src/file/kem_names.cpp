// Description files are named as on DOS: 8.3 output names in upper case, ".KEM" assumed, and
// inputs found whatever their letter case, since files made there name them in any case.

#include "file/kem_names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/directory.h"

char infile_path_a[PATH_BUFFER_SIZE];
char infile_path_b[PATH_BUFFER_SIZE];
char outfile_path[PATH_BUFFER_SIZE];
char outfile_name[OUTFILE_NAME_SIZE];

namespace {

bool same_ignoring_case(const char* a, const char* b) {
  return strlen(a) == strlen(b) && begins_ignoring_case(a, b);
}

// The first name in byte order, of those in the directory that equal leaf but for letter case.
struct case_match {
  const char* leaf;
  char best[1024];  // longer than any name a directory holds
  bool found;
};

void consider(void* context, const char* name) {
  case_match& match = *static_cast<case_match*>(context);
  if (!same_ignoring_case(name, match.leaf)) return;
  if (strlen(name) >= sizeof match.best) return;
  if (!match.found || strcmp(name, match.best) < 0) {
    snprintf(match.best, sizeof match.best, "%s", name);
    match.found = true;
  }
}

}  // namespace

bool begins_ignoring_case(const char* text, const char* prefix) {
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (; *prefix != '\0'; ++text, ++prefix)
    if (upper(*text) != upper(*prefix)) return false;
  return true;
}

void name_from_path(char* name, const char* path) {
  const char* component = path;
  if (const char* colon = strchr(component, ':')) component = colon + 1;
  for (const char* p = component; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') component = p + 1;

  const char* dot = strchr(component, '.');
  size_t base_length = dot ? static_cast<size_t>(dot - component) : strlen(component);
  if (base_length > 8) base_length = 8;
  // At most 8 characters, then at most 4 from the dot on: never more than 12 in all.
  snprintf(name, OUTFILE_NAME_SIZE, "%.*s%.4s", static_cast<int>(base_length), component,
           dot != nullptr ? dot : ".KEM");

  for (char* p = name; *p != '\0'; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

size_t input_path_length(const char* arg) {
  size_t length = strlen(arg);
  return strchr(arg, '.') == nullptr ? length + 4 : length;
}

bool input_path_from_argument(char buffer[PATH_BUFFER_SIZE], const char* arg) {
  buffer[0] = '\0';
  if (input_path_length(arg) > PATH_BUFFER_SIZE - 1) return false;
  snprintf(buffer, PATH_BUFFER_SIZE, "%s%s", arg, strchr(arg, '.') == nullptr ? ".KEM" : "");
  return true;
}

int kem_input_open(text_stream& stream, const char* path, char* opened, size_t size) {
  if (text_stream_open_named(stream, path, opened, size) == 0) return 0;
  if (errno != ENOENT) return 1;

  const char* slash = strrchr(path, '/');
  const char* backslash = strrchr(path, '\\');
  const char* last = slash > backslash ? slash : backslash;
  case_match match = {};
  match.leaf = last != nullptr ? last + 1 : path;
  // The directory as typed, with its closing separator; empty for the current directory.
  char found[4096 + sizeof match.best];
  const size_t directory_length = static_cast<size_t>(match.leaf - path);
  if (*match.leaf == '\0' || directory_length >= 4096) return 1;
  memcpy(found, path, directory_length);
  found[directory_length] = '\0';
  if (!directory_names(found, consider, &match) || !match.found) {
    errno = ENOENT;  // nothing to look through, or nothing like it: the name was not found
    return 1;
  }
  snprintf(found + directory_length, sizeof found - directory_length, "%s", match.best);
  return text_stream_open_named(stream, found, opened, size);
}
