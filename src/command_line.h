// The command front end: banner, argument check, usage text and the global path buffers.
#pragma once

#include <cstdint>

#include "file/kem_names.h"
#include "model/program_identity.h"

enum kemforge_cmd : int16_t {
  CREATE = 0,
  JOIN = 1,
};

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
