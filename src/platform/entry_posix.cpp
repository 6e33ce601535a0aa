// The entry on POSIX systems (and in the page): the arguments are bytes already, as the
// programs hold names.

#include "platform/console.h"
#include "platform/entry.h"

int main(int argc, char** argv) {
  console_guard_descriptors();
  return program_main(argc, argv);
}
