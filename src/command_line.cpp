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

void print_usage() {
  console_print("Usage: %s <output file>\n", prog_name);
  console_print("       %s <side A KEM input file> <side B KEM input file> <output file>\n\n",
                prog_name);
  console_print("If only the output file name is supplied, you will be prompted for\n");
  console_print("information about the router file to create.\n\n");
  console_print("If the input file names are supplied, the information for each side will\n");
  console_print("be taken from the respective files (using the side A part) and combined\n");
  console_print("into a new file.\n\n");
  console_print("If file extensions are not supplied, \".KEM\" will be assumed.\n\n");
}

// Prints the refusal for the first argument that does not fit its buffer. Returns 1 then.
int refuse_long_arguments(int argc, char** argv) {
  const size_t limit = PATH_BUFFER_SIZE - 1;
  const char* too_long = nullptr;
  if (argc == 4) {
    if (input_path_length(argv[1]) > limit)
      too_long = argv[1];
    else if (input_path_length(argv[2]) > limit)
      too_long = argv[2];
  }
  if (too_long == nullptr && strlen(argv[argc - 1]) > limit) too_long = argv[argc - 1];
  if (too_long == nullptr) return 0;
  console_print("Error: file name too long: %s\n", too_long);
  return 1;
}

}  // namespace

bool help_requested(int argc, char** argv) {
  return argc > 1 && (argv[1][0] == '?' || strcmp(argv[1], "/?") == 0);
}

int process_args(int argc, char** argv, kemforge_cmd& cmd) {
  print_banner();
  // argc 0 is possible too: a program started with an empty argument vector.
  if (argc < 2 || argc == 3 || argc > 4 || help_requested(argc, argv)) {
    print_usage();
    return 1;
  }
  if (refuse_long_arguments(argc, argv) != 0) return 1;

  if (argc == 2) {
    cmd = CREATE;
    snprintf(outfile_path, sizeof outfile_path, "%s", argv[1]);
  } else {
    cmd = JOIN;
    input_path_from_argument(infile_path_a, argv[1]);  // both fit: checked above
    input_path_from_argument(infile_path_b, argv[2]);
    snprintf(outfile_path, sizeof outfile_path, "%s", argv[3]);
  }
  name_from_path(outfile_name, outfile_path);
  return 0;
}
