// Arbitrary bytes as a settings file (.kemcheckrc). Whatever the bytes, the file is taken or
// refused with the file's name, the line and a short reason (a line of megabytes is quoted cut),
// and what it sets is what an option may set.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kemcheck/settings_file.h"
#include "time_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const time_oracle oracle(size);
  static char path[64] = "";
  if (path[0] == '\0') snprintf(path, sizeof path, "/tmp/fuzz-settings-%ld", (long)getpid());
  FILE* f = fopen(path, "wb");
  if (f == nullptr || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();
  check_settings settings;
  const std::string refusal = read_settings_file(path, settings);
  if (!refusal.empty()) {
    if (refusal.compare(0, std::string(path).size() + 1, std::string(path) + ":") != 0) abort();
    if (refusal.size() > std::string(path).size() + 300) abort();
    return 0;
  }
  if (settings.errors_only < -1 || settings.errors_only > 1 || settings.max_problems < -1) abort();
  if (!settings.included.empty() && !settings.include_given) abort();
  return 0;
}
