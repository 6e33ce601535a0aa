// Arbitrary bytes as a description file. Whatever the bytes, the reader returns 0 or 1 and
// leaves a null-terminated chain; every file it accepts, written back and read again, gives
// the same description.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/kem_reader.h"
#include "round_trip.h"
#include "time_oracle.h"

namespace {

// Walks the chain; aborts on a cycle or a text without its terminator.
size_t chain_length(const text_block* block) {
  size_t count = 0;
  for (; block != nullptr; block = block->next_p) {
    if (++count > 100000000 || memchr(block->text, '\0', sizeof block->text) == nullptr) abort();
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const time_oracle oracle(size);
  static char input[64] = "";
  if (input[0] == '\0') snprintf(input, sizeof input, "/tmp/fuzz-reader-%ld.kem", (long)getpid());
  round_trip::write_bytes(input, data, size);
  kem_info info = {};
  int version = 0;
  int sts = read_kem_file(info, input, version);
  if (sts != 0 && sts != 1) abort();
  chain_length(info.comment_p);
  if (sts == 0) round_trip::check(info, true);
  free_text_chain(info.comment_p);
  return 0;
}
