// The command front end: the banner, then what the arguments ask for (commands/arguments.h)
// printed or acted on; it fills the global path buffers (file/kem_names.h) that the commands
// read.
#pragma once

#include <cstdint>

#include "commands/arguments.h"
#include "file/kem_names.h"
#include "model/program_identity.h"

enum kemforge_cmd : int16_t {
  CREATE = 0,
  JOIN = 1,
};

// Prints the banner, then either the usage text or, for an argument too long for its buffer,
// an error. Returns 0 when the arguments were accepted (cmd is set and the buffers filled),
// 1 when no command is to run (cmd and the buffers untouched).
int process_args(int argc, char** argv, kemforge_cmd& cmd);
