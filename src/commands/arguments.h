// What kemforge's arguments ask for, and the words of its refusals, decided without printing:
// the console program prints them (command_line.h), the page shows them as a name is typed.
#pragma once

#include <cstddef>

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

// True when the first argument asks for help: it begins with '?' or is exactly "/?".
bool help_requested(int argc, char** argv);

// Whether an output name (its 8.3 form, outfile_name) holds only whole UTF-8 characters. The 8.3
// rule cuts a name after eight bytes, which may fall inside a character of another script: no
// Windows file and no browser download can have such a name, and both refuse it before the first
// question with CUT_NAME_REFUSAL, given the output argument as typed.
bool name_has_whole_characters(const char* name);
constexpr const char* CUT_NAME_REFUSAL =
    "Error: the output name made of %s cuts a character in two: use a shorter name\n";
