// Description files are named as on DOS: 8.3 output names in upper case, ".KEM" assumed, and
// inputs found whatever their letter case, since files made there name them in any case.

#include "file/kem_names.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// ---- the names of the directory last listed ----

// A run that is given many names in another letter case (kemcheck F* on a folder of thousands)
// lists each directory once, not once a name: within a kem_names_listing_session the names of
// the last directory listed are kept, sorted by their upper-case form and then by their bytes, so
// that the first of those equal to a leaf but for case is the first in byte order. Kept with
// malloc: where the heap is short, the directory is listed again as before.
struct directory_listing {
  char* dir;     // as typed, with its closing separator; null before the first listing
  char** names;  // count of them, each a heap block
  size_t count;
  size_t room;
};
directory_listing last_listed;
int listing_sessions = 0;  // of kem_names_listing_session: the listing is kept only within one

int compare_ignoring_case(const char* a, const char* b) {
  const auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  for (;; ++a, ++b) {
    const int x = upper(static_cast<unsigned char>(*a)), y = upper(static_cast<unsigned char>(*b));
    if (x != y || x == 0) return x - y;
  }
}

int compare_names(const void* a, const void* b) {
  const char* x = *static_cast<char* const*>(a);
  const char* y = *static_cast<char* const*>(b);
  const int by_case = compare_ignoring_case(x, y);
  return by_case != 0 ? by_case : strcmp(x, y);
}

void forget_listing() {
  for (size_t i = 0; i < last_listed.count; ++i) free(last_listed.names[i]);
  free(last_listed.names);
  free(last_listed.dir);
  last_listed = {};
}

// Adds a name to the listing being made; a failed allocation marks the listing as one not to
// use.
bool listing_failed = false;
void keep_name(void*, const char* name) {
  if (listing_failed) return;
  if (last_listed.count == last_listed.room) {
    const size_t room = last_listed.room == 0 ? 64 : last_listed.room * 2;
    void* grown = realloc(last_listed.names, room * sizeof(char*));
    if (grown == nullptr) {
      listing_failed = true;
      return;
    }
    last_listed.names = static_cast<char**>(grown);
    last_listed.room = room;
  }
  char* copy = strdup(name);
  if (copy == nullptr) {
    listing_failed = true;
    return;
  }
  last_listed.names[last_listed.count++] = copy;
}

// Lists dir into last_listed unless it is the one listed already. False where it cannot be read
// or kept; then last_listed holds nothing.
bool list_once(const char* dir) {
  if (last_listed.dir != nullptr && strcmp(last_listed.dir, dir) == 0) return true;
  forget_listing();
  last_listed.dir = strdup(dir);
  listing_failed = last_listed.dir == nullptr;
  if (listing_failed || !directory_names(dir, keep_name, nullptr) || listing_failed) {
    forget_listing();
    return false;
  }
  qsort(last_listed.names, last_listed.count, sizeof(char*), compare_names);
  return true;
}

// The first name in byte order of the listing equal to leaf but for letter case, copied into
// match.
void find_in_listing(case_match& match) {
  size_t low = 0, high = last_listed.count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (compare_ignoring_case(last_listed.names[middle], match.leaf) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  for (; low < last_listed.count && compare_ignoring_case(last_listed.names[low], match.leaf) == 0;
       ++low)
    consider(&match, last_listed.names[low]);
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

kem_names_listing_session::kem_names_listing_session() { ++listing_sessions; }

kem_names_listing_session::~kem_names_listing_session() {
  if (--listing_sessions == 0) forget_listing();
}

bool kem_input_match(const char* path, char* matched, size_t size) {
  const char* slash = strrchr(path, '/');
  const char* backslash = strrchr(path, '\\');
  const char* last = slash > backslash ? slash : backslash;
  case_match match = {};
  match.leaf = last != nullptr ? last + 1 : path;
  // The directory as typed, with its closing separator; empty for the current directory.
  char found[4096 + sizeof match.best];
  const size_t directory_length = static_cast<size_t>(match.leaf - path);
  if (*match.leaf == '\0' || directory_length >= 4096) {
    errno = ENOENT;
    return false;
  }
  memcpy(found, path, directory_length);
  found[directory_length] = '\0';
  if (listing_sessions > 0 && list_once(found))
    find_in_listing(match);
  else if (!directory_names(found, consider, &match))
    match.found = false;
  if (!match.found) {
    errno = ENOENT;  // nothing to look through, or nothing like it: the name was not found
    return false;
  }
  snprintf(found + directory_length, sizeof found - directory_length, "%s", match.best);
  if (strlen(found) >= size) {
    errno = ENAMETOOLONG;
    return false;
  }
  snprintf(matched, size, "%s", found);
  return true;
}

int kem_input_open(text_stream& stream, const char* path, char* opened, size_t size) {
  if (text_stream_open_named(stream, path, opened, size) == 0) return 0;
  if (errno != ENOENT) return 1;
  char found[4096 + 1024];  // as the directory and its longest name
  if (!kem_input_match(path, found, sizeof found)) return 1;
  return text_stream_open_named(stream, found, opened, size);
}
