// Arbitrary argument strings: the buffers are never overrun, and the derived output name is
// always a plain upper-case 8.3 name without a directory.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "command_line.h"
#include "time_oracle.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

namespace {

void check_name(const char* name) {
  size_t length = strnlen(name, OUTFILE_NAME_SIZE);
  if (length >= OUTFILE_NAME_SIZE) abort();
  if (strchr(name, '/') != nullptr || strchr(name, '\\') != nullptr) abort();
  const char* dot = strchr(name, '.');
  if (dot == nullptr || dot - name > 8 || strlen(dot) > 4) abort();
  for (const char* p = name; *p != '\0'; ++p)
    if (*p >= 'a' && *p <= 'z') abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const time_oracle oracle(size);
  // The bytes are the arguments, separated by NUL bytes; each gets a heap block of its own
  // size, so that reading past one is seen.
  std::vector<char*> argv;
  argv.push_back(strdup("kemforge"));
  size_t start = 0;
  for (size_t i = 0; i <= size && argv.size() < 6; ++i) {
    if (i == size || data[i] == 0) {
      char* arg = static_cast<char*>(malloc(i - start + 1));
      memcpy(arg, data + start, i - start);
      arg[i - start] = '\0';
      argv.push_back(arg);
      start = i + 1;
    }
  }
  argv.push_back(nullptr);

  kemforge_cmd cmd = CREATE;
  int argc = static_cast<int>(argv.size()) - 1;
  if (process_args(argc, argv.data(), cmd) == 0) {
    if (argc != 2 && argc != 4) abort();
    check_name(outfile_name);
  }
  char name[OUTFILE_NAME_SIZE];
  name_from_path(name, argv[argc - 1]);
  check_name(name);

  for (char* arg : argv) free(arg);
  return 0;
}
