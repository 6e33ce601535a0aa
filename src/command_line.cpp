/*
 * Prints the banner, lets judge_args decide on the arguments, then either writes its refusal to
 * the console or fills the global path buffers for the command.
 */
#include "command_line.h"

#include <cstdio>

#include "platform/console.h"

namespace {

void print_banner() {
  console_print("%s - Kemsheet Utility, Version %d.%d\n", prog_name, prog_ver_maj, prog_ver_min);
  console_print("Creates and joins router description files for two-channel routers.\n");
  console_print("\n");
}

}  // namespace

int process_args(int argc, char** argv, kemforge_cmd& cmd) {
  print_banner();
  const args_verdict verdict = judge_args(argc, argv);
  if (verdict.request == ARGS_USAGE || verdict.request == ARGS_TOO_LONG) {
    // The lambda captures nothing, so it converts to the plain function pointer write_refusal
    // takes; it ignores its context, hence the null.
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
  // Works from outfile_path, so it must follow both branches.
  name_from_path(outfile_name, outfile_path);
  return 0;
}
