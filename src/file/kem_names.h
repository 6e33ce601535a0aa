// The names of description files: the 8.3 name an output argument gives, the ".KEM" added to an
// input argument, and the opening of an input whose name may differ in letter case from the
// file's. kemforge, kemcheck and the page all name files by these rules.
#pragma once

#include <cstddef>

#include "platform/text_stream.h"

constexpr int PATH_BUFFER_SIZE = 80;   // 79 characters and the terminator
constexpr int OUTFILE_NAME_SIZE = 13;  // an 8.3 name and the terminator

// The paths of a kemforge run: filled once by process_args before a command runs, then only read.
extern char infile_path_a[PATH_BUFFER_SIZE];  // JOIN: side A input, ".KEM" added without a '.'
extern char infile_path_b[PATH_BUFFER_SIZE];  // JOIN: side B input, same rule
extern char outfile_path[PATH_BUFFER_SIZE];   // the output argument as typed; never opened
extern char outfile_name[OUTFILE_NAME_SIZE];  // the upper-case 8.3 name created in the
                                              // current directory

// Derives the output file name from path: the last component behind any drive and any '\' or
// '/', at most 8 characters before its first dot, then the dot and at most 3 characters, or
// ".KEM" when there is no dot; letters in upper case. name must hold 13 characters.
void name_from_path(char* name, const char* path);

// The length of the path an input argument gives: ".KEM" is added when it holds no '.'
// anywhere (a dot in a directory name counts too).
size_t input_path_length(const char* arg);

// Builds the path JOIN reads for an input argument: ".KEM" is added when it holds no '.'.
// Returns false, leaving buffer empty, when the path would not fit its buffer.
bool input_path_from_argument(char buffer[PATH_BUFFER_SIZE], const char* arg);

// Whether text begins with prefix, letter case aside (ASCII letters only, as in the C locale).
bool begins_ignoring_case(const char* text, const char* prefix);

// Opens the description file at path for reading. '\' separates directories like '/', and when
// no file of exactly that name exists, a file in the same directory whose name differs from the
// last component only in letter case is opened (the first in byte order); the directories are
// taken as typed. Returns 0, or 1 when nothing could be opened (a directory and a device
// neither), with errno telling why. When opened is given, it receives the path of the file
// opened (or found): the path as given, with the last component as the directory holds it, in
// at most size - 1 characters.
int kem_input_open(text_stream& stream, const char* path, char* opened = nullptr, size_t size = 0);

// The name kem_input_open looks for where no file of exactly that name exists, put in matched (at
// most size - 1 characters): the path with the first name of its directory that differs from the
// last component only in letter case. False, with errno, where there is none.
bool kem_input_match(const char* path, char* matched, size_t size);

// While one lives, kem_input_open lists a directory once for all the names it looks for there in
// another letter case, not once a name: for a run given thousands of names, which only reads
// the directories (names it adds meanwhile may not be found). When it ends, the listing is
// given back and the next lookup lists again.
struct kem_names_listing_session {
  kem_names_listing_session();
  ~kem_names_listing_session();
  kem_names_listing_session(const kem_names_listing_session&) = delete;
  kem_names_listing_session& operator=(const kem_names_listing_session&) = delete;
};
