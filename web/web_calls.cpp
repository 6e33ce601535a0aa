// The structured calls of the page, beside the console program in the same module: what the
// page shows is computed by the library, never a second time in the page's script.

#include <emscripten.h>

#include "command_line.h"

extern "C" {

// The name kemforge writes for an output argument ("lab1" gives "LAB1.KEM"), as it would write
// it: the page shows it while the name is typed.
EMSCRIPTEN_KEEPALIVE const char* kemforge_output_name(const char* argument) {
  static char name[OUTFILE_NAME_SIZE];
  name_from_path(name, argument);
  return name;
}

}  // extern "C"
