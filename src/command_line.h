// The command front end: banner, argument check, usage text, the global path buffers and the
// derivation of the output file name.
#pragma once

#include <cstdint>

enum kemforge_cmd : int16_t {
  CREATE = 0,
  JOIN = 1,
};

extern const char* prog_name;  // "KEMFORGE"
constexpr int prog_ver_maj = KEMFORGE_VERSION_MAJOR;
constexpr int prog_ver_min = KEMFORGE_VERSION_MINOR;
constexpr int kem_version = 1;  // format version written into every file header

constexpr int PATH_BUFFER_SIZE = 80;   // 79 characters and the terminator
constexpr int OUTFILE_NAME_SIZE = 13;  // an 8.3 name and the terminator

// Filled once by process_args before a command runs, then only read.
extern char infile_path_a[PATH_BUFFER_SIZE];  // JOIN: side A input, ".KEM" added without a '.'
extern char infile_path_b[PATH_BUFFER_SIZE];  // JOIN: side B input, same rule
extern char outfile_path[PATH_BUFFER_SIZE];   // the output argument as typed; never opened
extern char outfile_name[OUTFILE_NAME_SIZE];  // the upper-case 8.3 name created in the
                                              // current directory

// Prints the banner, then either the usage text or, for an argument too long for its buffer,
// an error. Returns 0 when the arguments were accepted (cmd is set and the buffers filled),
// 1 when no command is to run (cmd and the buffers untouched).
int process_args(int argc, char** argv, kemforge_cmd& cmd);

// True when the first argument asks for help: it begins with '?' or is exactly "/?".
bool help_requested(int argc, char** argv);

// Builds the path JOIN reads for an input argument: ".KEM" is added when it holds no '.'.
// Returns false, leaving buffer empty, when the path would not fit its buffer.
bool input_path_from_argument(char buffer[PATH_BUFFER_SIZE], const char* arg);

// Derives the output file name from path: the last component behind any drive and any '\' or
// '/', at most 8 characters before its first dot, then the dot and at most 3 characters, or
// ".KEM" when there is no dot; letters in upper case. name must hold 13 characters.
void name_from_path(char* name, const char* path);
