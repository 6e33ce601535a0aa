// The entry on Windows: the command line as the user typed it, in UTF-16, and the names in it
// as UTF-8 from here on. Linked with -municode, so that the C runtime calls wmain.

#include <cwchar>

#include "platform/console.h"
#include "platform/entry.h"
#include "platform/wide_name.h"

int wmain(int argc, wchar_t** wargv) {
  console_guard_descriptors();
  int bad_argument = 0;
  char** argv = utf8_arguments(argc, wargv, bad_argument);
  if (argv == nullptr) return program_refuse_argument(bad_argument);
  return program_main(argc, argv);
}
