// The program's entry: one command per run, chosen by the number of arguments.

#include "command_line.h"
#include "commands/create_command.h"
#include "commands/join_command.h"
#include "platform/console.h"

// Exit status: 0 when the command wrote its file or when help was asked for, 1 otherwise.
int main(int argc, char** argv) {
  console_guard_descriptors();
  kemforge_cmd cmd = CREATE;
  if (process_args(argc, argv, cmd) != 0) return help_requested(argc, argv) ? 0 : 1;
  int sts = cmd == CREATE ? create_new_kem() : join_kem_halves();
  return sts == 0 ? 0 : 1;
}
