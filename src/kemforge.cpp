// kemforge's own main: one command per run, chosen by the number of arguments.

#include "command_line.h"
#include "commands/arguments.h"
#include "commands/create_command.h"
#include "commands/join_command.h"
#include "platform/console.h"
#include "platform/entry.h"
#include "platform/host_system.h"

// Exit status: 0 when the command wrote its file or when help was asked for, 1 otherwise.
int program_main(int argc, char** argv) {
  kemforge_cmd cmd = CREATE;
  if (process_args(argc, argv, cmd) != 0) return help_requested(argc, argv) ? 0 : 1;
  // The output name is cut to eight characters of bytes, which may split a character of
  // another script in two: a name no Windows file can have. Refused before any question.
  if (!system_name_is_valid(outfile_name)) {
    console_print(CUT_NAME_REFUSAL, outfile_path);
    return 1;
  }
  // Windows drops a dot or a space that ends a name: the file would not have the name its
  // first line gives.
  if (!system_name_end_is_kept(outfile_name)) {
    console_print(
        "Error: the output name made of %s ends in a dot or a space, which Windows drops: use "
        "another name\n",
        outfile_path);
    return 1;
  }
  int sts = cmd == CREATE ? create_new_kem() : join_kem_halves();
  return sts == 0 ? 0 : 1;
}

int program_refuse_argument(int position) {
  console_print("Error: argument %d holds characters that cannot be read as a name\n", position);
  return 1;
}
