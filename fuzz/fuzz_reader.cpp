// Arbitrary bytes as a description file. Whatever the bytes, the reader returns 0 or 1 and
// leaves a null-terminated chain; a file it accepts, written back and read again, gives the
// same fields, as far as the written lines fit the reader's 99-character pieces.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/kem_reader.h"
#include "file/kem_writer.h"

namespace {

const char* scratch_file() {
  static char path[64] = "";
  if (path[0] == '\0') snprintf(path, sizeof path, "/tmp/fuzz-reader-%ld.kem", (long)getpid());
  return path;
}

void write_bytes(const char* path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (f == nullptr || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();
}

// Walks the chain; aborts on a cycle or a text without its terminator.
size_t chain_length(const text_block* block) {
  size_t count = 0;
  for (; block != nullptr; block = block->next_p) {
    if (++count > 100000000 || memchr(block->text, '\0', sizeof block->text) == nullptr) abort();
  }
  return count;
}

bool buffer_line_fits(const kem_side_info& side) {
  int length = 0;
  for (uint16_t v : side.buffer_vals)
    length += snprintf(nullptr, 0, "%d ", v >= 32768 ? v - 65536 : v);
  return length <= 98;
}

void check_round_trip(const kem_info& first) {
  if (!buffer_line_fits(first.side_info[0])) return;
  if (first.side_b_defined != 0 && !buffer_line_fits(first.side_info[1])) return;

  char* bytes = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&bytes, &size);
  write_kem_file(memory, "FUZZ.KEM", first, "KEMFORGE", 1, 7, 1);
  fclose(memory);
  write_bytes(scratch_file(), reinterpret_cast<const uint8_t*>(bytes), size);
  free(bytes);

  kem_info second = {};
  int version = 0;
  if (read_kem_file(second, scratch_file(), version) != 0 || version != 1) abort();
  if (second.hw_type != first.hw_type || second.firmware_type != first.firmware_type ||
      second.side_b_defined != first.side_b_defined)
    abort();
  if (memcmp(&second.side_info[0], &first.side_info[0], sizeof(kem_side_info)) != 0) abort();
  if (first.side_b_defined != 0 &&
      memcmp(&second.side_info[1], &first.side_info[1], sizeof(kem_side_info)) != 0)
    abort();
  // A text of 98 characters comes back, but its leftover line end ends the comments there.
  const text_block* a = first.comment_p;
  const text_block* b = second.comment_p;
  for (; a != nullptr; a = a->next_p, b = b->next_p) {
    if (b == nullptr || strcmp(a->text, b->text) != 0) abort();
    if (strlen(a->text) == 98) {
      b = b->next_p;
      break;
    }
  }
  if (a == nullptr && b != nullptr) abort();
  free_text_chain(second.comment_p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_bytes(scratch_file(), data, size);
  kem_info info = {};
  int version = 0;
  int sts = read_kem_file(info, scratch_file(), version);
  if (sts != 0 && sts != 1) abort();
  chain_length(info.comment_p);
  if (sts == 0) check_round_trip(info);
  free_text_chain(info.comment_p);
  return 0;
}
