// The command front end: banner, argument check and usage text; it fills the global path
// buffers (file/kem_names.h) that the commands read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "file/kem_names.h"
#include "model/program_identity.h"

enum kemforge_cmd : int16_t {
  CREATE = 0,
  JOIN = 1,
};

// What the arguments ask for, decided without printing anything: a command, the usage text, or
// the refusal of an argument too long for its buffer (too_long is that argument).
enum args_request { ARGS_CREATE, ARGS_JOIN, ARGS_USAGE, ARGS_TOO_LONG };
struct args_verdict {
  args_request request;
  const char* too_long;
};
args_verdict judge_args(int argc, char** argv);

// Gives write, piece by piece, the words process_args prints after the banner for a verdict that
// runs no command (the usage text, or the refusal of the long argument); nothing for one that
// runs a command. Nothing is allocated.
void write_refusal(const args_verdict& verdict,
                   void (*write)(void* context, const char* text, size_t length), void* context);

// Prints the banner, then either the usage text or, for an argument too long for its buffer,
// an error. Returns 0 when the arguments were accepted (cmd is set and the buffers filled),
// 1 when no command is to run (cmd and the buffers untouched).
int process_args(int argc, char** argv, kemforge_cmd& cmd);

// True when the first argument asks for help: it begins with '?' or is exactly "/?".
bool help_requested(int argc, char** argv);
