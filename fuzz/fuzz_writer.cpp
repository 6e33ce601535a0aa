// Arbitrary bytes as a description: every field of both sides and the firmware kind taken raw,
// then comment texts, one typed line per line of the rest, cut into the comment lines the comment
// entry keeps (no line end, CR, Ctrl-Z or NUL in them, at most 97 bytes, a long line's pieces
// ending where a UTF-8 character ends). Whatever the values, the file written
// must read back as the same description, and no line of it may be longer than the reader
// takes whole.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "commands/comment_entry.h"
#include "round_trip.h"
#include "time_oracle.h"

namespace {

constexpr size_t FIXED_BYTES = 2 + 2 * sizeof(kem_side_info);

// Chains a comment line of the text given behind *tail.
void chain_comment(text_block**& tail, const std::string& text) {
  text_block* block = text_block_new();
  if (block == nullptr) abort();
  memcpy(block->text, text.data(), text.size());
  block->text[text.size()] = '\0';
  block->next_p = nullptr;
  *tail = block;
  tail = &block->next_p;
}

// Each line of the rest a typed line, kept in the comment lines the comment entry cuts it into.
text_block* comments_from(const uint8_t* data, size_t size) {
  text_block* head = nullptr;
  text_block** tail = &head;
  size_t at = 0;
  while (at < size) {
    std::string line;
    for (; at < size && data[at] != '\n'; ++at) {
      uint8_t c = data[at];
      if (c != '\r' && c != 0x1A && c != '\0') line += static_cast<char>(c);
    }
    ++at;  // the line feed
    std::string_view rest = line;
    if (rest.empty()) chain_comment(tail, line);  // the writer takes an empty one too
    while (!rest.empty()) {
      const size_t piece = comment_piece_length(rest);
      if (piece == 0 || piece > static_cast<size_t>(COMMENT_TEXT_LONGEST)) abort();
      chain_comment(tail, std::string(rest.substr(0, piece)));
      rest.remove_prefix(piece);
    }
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
