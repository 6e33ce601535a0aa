#include "command_line.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"

const char* prog_name = "KEMFORGE";

char infile_path_a[PATH_BUFFER_SIZE];
char infile_path_b[PATH_BUFFER_SIZE];
char outfile_path[PATH_BUFFER_SIZE];
char outfile_name[OUTFILE_NAME_SIZE];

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

// Length an input argument takes in its buffer: ".KEM" is added when it holds no '.'.
size_t input_path_length(const char* arg) {
  size_t length = strlen(arg);
  return strchr(arg, '.') == nullptr ? length + 4 : length;
}

// Copies an input argument that was checked to fit, with ".KEM" added when it holds no '.'.
void copy_input_path(char* buffer, const char* arg) {
  snprintf(buffer, PATH_BUFFER_SIZE, "%s%s", arg, strchr(arg, '.') == nullptr ? ".KEM" : "");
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

bool input_path_from_argument(char buffer[PATH_BUFFER_SIZE], const char* arg) {
  buffer[0] = '\0';
  if (input_path_length(arg) > PATH_BUFFER_SIZE - 1) return false;
  copy_input_path(buffer, arg);
  return true;
}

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
    copy_input_path(infile_path_a, argv[1]);
    copy_input_path(infile_path_b, argv[2]);
    snprintf(outfile_path, sizeof outfile_path, "%s", argv[3]);
  }
  name_from_path(outfile_name, outfile_path);
  return 0;
}

void name_from_path(char* name, const char* path) {
  const char* component = path;
  if (const char* colon = strchr(component, ':')) component = colon + 1;
  for (const char* p = component; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') component = p + 1;

  const char* dot = strchr(component, '.');
  size_t base_length = dot ? static_cast<size_t>(dot - component) : strlen(component);
  if (base_length > 8) base_length = 8;
  // At most 8 characters, then at most 4 from the dot on: never more than 12 in all.
  snprintf(name, OUTFILE_NAME_SIZE, "%.*s%.4s", static_cast<int>(base_length), component,
           dot != nullptr ? dot : ".KEM");

  for (char* p = name; *p != '\0'; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}
