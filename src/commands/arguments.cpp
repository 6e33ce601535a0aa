/*
 * Decides what a command line asks for and whether Windows could make a file of an output name,
 * and puts the refusals into words. The judging functions return a value and print nothing; the
 * writing functions turn that value into text, handed piece by piece to the caller's callback. A
 * verdict points at the argument itself, so argv must outlive it.
 */
#include "commands/arguments.h"

#include <cstring>
#include <string_view>

#include "file/kem_names.h"
#include "model/program_identity.h"
#include "model/utf8.h"
#include "platform/device_names.h"

namespace {

// The first argument that does not fit its buffer, or null.
const char* long_argument(int argc, char** argv) {
  // One byte of the buffer is kept for the terminator.
  const size_t limit = PATH_BUFFER_SIZE - 1;
  // With argc 4 the first two arguments are input paths, measured by input_path_length; the last
  // argument is measured as typed in either form.
  if (argc == 4) {
    if (input_path_length(argv[1]) > limit) return argv[1];
    if (input_path_length(argv[2]) > limit) return argv[2];
  }
  return strlen(argv[argc - 1]) > limit ? argv[argc - 1] : nullptr;
}

}  // namespace

bool help_requested(int argc, char** argv) {
  // Only the first byte counts for '?', so "?x" asks for help while "/?x" does not.
  return argc > 1 && (argv[1][0] == '?' || strcmp(argv[1], "/?") == 0);
}

args_verdict judge_args(int argc, char** argv) {
  // argc 0 is possible too: a program started with an empty argument vector.
  if (argc < 2 || argc == 3 || argc > 4 || help_requested(argc, argv)) return {ARGS_USAGE, nullptr};
  // The count is settled before this call, which reads argv[argc - 1]: with argc 0 that would lie
  // before the array.
  const char* too_long = long_argument(argc, argv);
  if (too_long != nullptr) return {ARGS_TOO_LONG, too_long};
  return {argc == 2 ? ARGS_CREATE : ARGS_JOIN, nullptr};
}

void write_refusal(const args_verdict& verdict,
                   void (*write)(void* context, const char* text, size_t length), void* context) {
  const auto say = [write, context](const char* text) { write(context, text, strlen(text)); };
  if (verdict.request == ARGS_TOO_LONG) {
    say("Error: file name too long: ");
    say(verdict.too_long);
    say("\n");
  }
  if (verdict.request != ARGS_USAGE) return;
  say("Usage: ");
  say(prog_name);
  say(" <output file>\n       ");
  say(prog_name);
  say(" <side A KEM input file> <side B KEM input file> <output file>\n\n"
      "If only the output file name is supplied, you will be prompted for\n"
      "information about the router file to create.\n\n"
      "If the input file names are supplied, the information for each side will\n"
      "be taken from the respective files (using the side A part) and combined\n"
      "into a new file.\n\n"
      "If file extensions are not supplied, \".KEM\" will be assumed.\n\n");
}

bool name_has_whole_characters(const char* name) {
  const std::string_view text = name;
  for (size_t i = 0; i < text.size();) {
    // The cast matters where char is signed: byte 0xC3 would be negative there and pass for ASCII.
    const size_t length = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

name_fault judge_windows_name(const char* name) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(name);
  // The first fault found wins, so "a?." is reported for its '?' and not for its dot.
  if (!name_has_whole_characters(name)) return NAME_CUT_CHARACTER;
  for (const unsigned char* c = bytes; *c != '\0'; ++c)
    if (*c < 0x20) return NAME_CONTROL_CHARACTER;
  if (strpbrk(name, "<>:\"|?*") != nullptr) return NAME_FORBIDDEN_CHARACTER;
  if (is_device_name(name)) return NAME_DEVICE;
  const size_t length = strlen(name);
  // The length test keeps an empty name from being read before its start.
  if (length > 0 && (name[length - 1] == '.' || name[length - 1] == ' ')) return NAME_END_DROPPED;
  return NAME_FINE;
}

void write_name_refusal(name_fault fault, const char* argument, const char* name,
                        void (*write)(void* context, const char* text, size_t length),
                        void* context) {
  const auto say = [write, context](const char* text) { write(context, text, strlen(text)); };
  if (fault == NAME_FINE) return;
  say("Error: the output name made of ");
  say(argument);
  switch (fault) {
    case NAME_CUT_CHARACTER:
      say(" cuts a character in two: use a shorter name\n");
      return;
    case NAME_CONTROL_CHARACTER:
      say(" holds a control character, which Windows allows in no name: use another name\n");
      return;
    case NAME_FORBIDDEN_CHARACTER: {
      // The fault must be the one judge_windows_name gave for this same name: strpbrk finds the
      // character again, and returns null when there is none. For "a?b" the piece is " '?'".
      const char shown[] = {' ', '\'', *strpbrk(name, "<>:\"|?*"), '\'', '\0'};
      say(" holds");
      say(shown);
      say(", which Windows allows in no name: use another name\n");
      return;
    }
    case NAME_DEVICE:
      say(" gives ");
      say(name);
      say(", which Windows takes for a device, never a file: use another name\n");
      return;
    case NAME_END_DROPPED:
      say(" ends in a dot or a space, which Windows drops: use another name\n");
      return;
    case NAME_FINE:
      return;
  }
}
