#include "commands/arguments.h"

#include <cstring>

#include "file/kem_names.h"
#include "model/program_identity.h"

namespace {

// The first argument that does not fit its buffer, or null.
const char* long_argument(int argc, char** argv) {
  const size_t limit = PATH_BUFFER_SIZE - 1;
  if (argc == 4) {
    if (input_path_length(argv[1]) > limit) return argv[1];
    if (input_path_length(argv[2]) > limit) return argv[2];
  }
  return strlen(argv[argc - 1]) > limit ? argv[argc - 1] : nullptr;
}

// The length of the well-formed UTF-8 character of two to four bytes at text, or 0 where none
// begins there (Unicode's table of well-formed byte sequences).
size_t character_length(const unsigned char* text) {
  const unsigned char c = text[0];
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text[1] < low || text[1] > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (text[k] < 0x80 || text[k] > 0xBF) return 0;
  return length;
}

}  // namespace

bool name_has_whole_characters(const char* name) {
  const auto* at = reinterpret_cast<const unsigned char*>(name);
  while (*at != 0) {
    if (*at < 0x80) {
      ++at;
      continue;
    }
    const size_t length = character_length(at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool help_requested(int argc, char** argv) {
  return argc > 1 && (argv[1][0] == '?' || strcmp(argv[1], "/?") == 0);
}

args_verdict judge_args(int argc, char** argv) {
  // argc 0 is possible too: a program started with an empty argument vector.
  if (argc < 2 || argc == 3 || argc > 4 || help_requested(argc, argv)) return {ARGS_USAGE, nullptr};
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
