#include "command_line.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace {

void print_banner() {
  console_print("%s - Kemsheet Utility, Version %d.%d\n", prog_name, prog_ver_maj, prog_ver_min);
  console_print("Creates and joins router description files for two-channel routers.\n");
  console_print("\n");
}

// The first argument that does not fit its buffer, or null.
const char* long_argument(int argc, char** argv) {
  const size_t limit = PATH_BUFFER_SIZE - 1;
  if (argc == 4) {
    if (input_path_length(argv[1]) > limit) return argv[1];
    if (input_path_length(argv[2]) > limit) return argv[2];
  }
  return strlen(argv[argc - 1]) > limit ? argv[argc - 1] : nullptr;
}

}  // namespace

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

int process_args(int argc, char** argv, kemforge_cmd& cmd) {
  print_banner();
  const args_verdict verdict = judge_args(argc, argv);
  if (verdict.request == ARGS_USAGE || verdict.request == ARGS_TOO_LONG) {
    write_refusal(
        verdict, [](void*, const char* text, size_t length) { console_write(text, length); },
        nullptr);
    return 1;
  }
  if (verdict.request == ARGS_CREATE) {
    cmd = CREATE;
    snprintf(outfile_path, sizeof outfile_path, "%s", argv[1]);
  } else {
    cmd = JOIN;
    input_path_from_argument(infile_path_a, argv[1]);  // both fit: judged above
    input_path_from_argument(infile_path_b, argv[2]);
    snprintf(outfile_path, sizeof outfile_path, "%s", argv[3]);
  }
  name_from_path(outfile_name, outfile_path);
  return 0;
}
