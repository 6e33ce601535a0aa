#include "commands/comment_entry.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/text_stream.h"

int get_new_kem_comment(text_block** comment_pp) {
  console_print("Enter comment lines. A blank line terminates.\n");
  *comment_pp = nullptr;
  text_block** tail_pp = comment_pp;
  char line[TEXT_LINE_SIZE];
  for (;;) {
    bool continued = false;
    // Pieces of at most COMMENT_TEXT_LONGEST characters: a quote and such a piece make a line
    // the reader takes whole, so every comment written reads back.
    int length = console_read_line(line, COMMENT_TEXT_LONGEST + 1, continued);
    if (length == CONSOLE_INPUT_UTF16) {
      console_print(CONSOLE_UTF16_ERROR);
      return COMMENT_INPUT_REFUSED;
    }
    if (length < 0) break;
    // The bare line end behind a piece cut at its limit is not an empty line.
    if (length == 0) {
      if (continued) continue;
      break;
    }
    text_block* block = text_block_new();
    if (block == nullptr) return 1;
    memcpy(block->text, line, static_cast<size_t>(length) + 1);  // at most 97 and the zero
    block->next_p = nullptr;
    *tail_pp = block;
    tail_pp = &block->next_p;
  }
  return 0;
}
