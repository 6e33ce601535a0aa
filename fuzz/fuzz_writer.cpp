// Arbitrary bytes as a description: every field of both sides and the firmware kind taken raw,
// then comment texts, one per line of the rest, of the kinds the comment entry gives (no line
// end, CR, Ctrl-Z or NUL in them, at most 97 characters). Whatever the values, the file written
// must read back as the same description, and no line of it may be longer than the reader
// takes whole.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "commands/comment_entry.h"
#include "round_trip.h"
#include "time_oracle.h"

namespace {

constexpr size_t FIXED_BYTES = 2 + 2 * sizeof(kem_side_info);

text_block* comments_from(const uint8_t* data, size_t size) {
  text_block* head = nullptr;
  text_block** tail = &head;
  size_t at = 0;
  while (at < size) {
    text_block* block = text_block_new();
    if (block == nullptr) abort();
    size_t length = 0;
    for (; at < size && data[at] != '\n'; ++at) {
      uint8_t c = data[at];
      if (c != '\r' && c != 0x1A && c != '\0' && length < static_cast<size_t>(COMMENT_TEXT_LONGEST))
        block->text[length++] = static_cast<char>(c);
    }
    ++at;  // the line feed
    block->text[length] = '\0';
    block->next_p = nullptr;
    *tail = block;
    tail = &block->next_p;
  }
  return head;
}

// Every line reads whole, comment lines included.
void check_line_lengths(const std::string& written) {
  size_t line_start = 0;
  while (line_start < written.size()) {
    size_t end = written.find("\r\n", line_start);
    if (end == std::string::npos) abort();  // every line ends with CR LF
    if (end - line_start > 98) abort();
    line_start = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const time_oracle oracle(size);
  if (size < FIXED_BYTES) return 0;
  kem_info info = {};
  info.hw_type = RTR_HW_MODULE;
  info.firmware_type = data[0] & 1 ? REPEATER : FLEXIBLE;
  info.side_b_defined = data[1] & 1;
  memcpy(&info.side_info[0], data + 2, sizeof(kem_side_info));
  memcpy(&info.side_info[1], data + 2 + sizeof(kem_side_info), sizeof(kem_side_info));
  info.comment_p = comments_from(data + FIXED_BYTES, size - FIXED_BYTES);
  std::string written = round_trip::check(info, false);
  check_line_lengths(written);
  free_text_chain(info.comment_p);
  return 0;
}
