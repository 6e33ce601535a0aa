// What kemforge's arguments ask for, and the words of its refusals, decided without printing:
// the console program prints them (command_line.h), the page shows them as a name is typed.
// Windows' rule for the names of files is here too, so that every face judges a name alike.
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

// Why Windows can never make a file of an output name (the 8.3 name, outfile_name): the 8.3 rule
// cut a character of another script in two; it holds a control character or one of
// < > : " | ? *; it is a device's name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with
// any extension); or it ends in a dot or a space, which Windows drops. NAME_FINE for any other.
// The same on every system: the console program applies it where it runs on Windows.
enum name_fault {
  NAME_FINE,
  NAME_CUT_CHARACTER,
  NAME_CONTROL_CHARACTER,
  NAME_FORBIDDEN_CHARACTER,
  NAME_DEVICE,
  NAME_END_DROPPED
};
name_fault judge_windows_name(const char* name);

// Whether an output name holds only whole UTF-8 characters: the 8.3 rule cuts a name after eight
// bytes, which may fall inside a character of another script, and neither a Windows file nor a
// browser's download can have such a name (the page refuses it on every system).
bool name_has_whole_characters(const char* name);

// Gives write the words kemforge prints (before any question) for an output argument whose name
// has that fault, argument as typed and name as the 8.3 rule made it; nothing for NAME_FINE.
void write_name_refusal(name_fault fault, const char* argument, const char* name,
                        void (*write)(void* context, const char* text, size_t length),
                        void* context);
