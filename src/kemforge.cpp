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
  // A name Windows can never give a file is refused there before any question, with the
  // reason: the 8.3 rule may have cut a character of another script in two, and a device, a
  // character Windows reserves or a dot or space that Windows drops would make the file the
  // first line names impossible.
  const name_fault fault =
      system_has_windows_names() ? judge_windows_name(outfile_name) : NAME_FINE;
  if (fault != NAME_FINE) {
    write_name_refusal(
        fault, outfile_path, outfile_name,
        [](void*, const char* text, size_t length) { console_write(text, length); }, nullptr);
    return 1;
  }
  int sts = cmd == CREATE ? create_new_kem() : join_kem_halves();
  return sts == 0 ? 0 : 1;
}

int program_refuse_argument(int position) {
  console_print("Error: argument %d holds characters that cannot be read as a name\n", position);
  return 1;
}
