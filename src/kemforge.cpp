// The program's entry: one command per run, chosen by the number of arguments.

#include <cstdio>

#include "command_line.h"
#include "commands/create_command.h"
#include "commands/join_command.h"
#include "platform/console.h"
#ifdef _WIN32
#include "platform/wide_name.h"
#endif

namespace {

// Exit status: 0 when the command wrote its file or when help was asked for, 1 otherwise.
int run(int argc, char** argv) {
  kemforge_cmd cmd = CREATE;
  if (process_args(argc, argv, cmd) != 0) return help_requested(argc, argv) ? 0 : 1;
#ifdef _WIN32
  // The output name is cut to eight characters of bytes, which may split a character of
  // another script in two: a name no Windows file can have. Refused before any question.
  wide_name wide;
  if (!wide_from_utf8(outfile_name, wide)) {
    console_print("Error: the output name made of %s cuts a character in two: use a shorter name\n",
                  outfile_path);
    return 1;
  }
#endif
  int sts = cmd == CREATE ? create_new_kem() : join_kem_halves();
  return sts == 0 ? 0 : 1;
}

}  // namespace

#ifdef _WIN32
// The command line as the user typed it, in UTF-16, and the names in it as UTF-8 from here on.
int wmain(int argc, wchar_t** wargv) {
  console_guard_descriptors();
  int bad_argument = 0;
  char** argv = utf8_arguments(argc, wargv, bad_argument);
  if (argv == nullptr) {
    console_print("Error: argument %d holds characters that cannot be read as a name\n",
                  bad_argument);
    return 1;
  }
  return run(argc, argv);
}
#else
int main(int argc, char** argv) {
  console_guard_descriptors();
  return run(argc, argv);
}
#endif
