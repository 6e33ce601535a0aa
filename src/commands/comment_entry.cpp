// The comment entry. A typed line is taken in pieces that fit a comment line; the bytes read
// beyond a piece's end wait in the line buffer for the next one, so that a character that
// straddles the longest piece can begin the next comment line whole.

#include "commands/comment_entry.h"

#include <cstdio>
#include <cstring>

#include "model/utf8.h"
#include "platform/console.h"
#include "platform/text_stream.h"

size_t comment_piece_length(std::string_view rest) { return utf8_cut(rest, COMMENT_TEXT_LONGEST); }

namespace {

// Chains a comment line of length bytes behind *tail_pp. Returns false when no block could be
// had.
bool chain_line(text_block**& tail_pp, const char* text, size_t length) {
  text_block* block = text_block_new();
  if (block == nullptr) return false;
  memcpy(block->text, text, length);  // at most COMMENT_TEXT_LONGEST bytes
  block->text[length] = '\0';
  block->next_p = nullptr;
  *tail_pp = block;
  tail_pp = &block->next_p;
  return true;
}

}  // namespace

int get_new_kem_comment(text_block** comment_pp) {
  console_print("Enter comment lines. A blank line terminates.\n");
  *comment_pp = nullptr;
  text_block** tail_pp = comment_pp;
  // The typed line's bytes not yet chained: at most a piece and what may finish its last
  // character.
  constexpr int LINE_ROOM = COMMENT_PIECE_LOOKAHEAD;
  char line[LINE_ROOM + 1];
  for (;;) {
    bool continued = false;
    int held = console_read_line(line, LINE_ROOM + 1, continued);
    if (held == CONSOLE_INPUT_UTF16) {
      console_print(CONSOLE_UTF16_ERROR);
      return COMMENT_INPUT_REFUSED;
    }
    if (held < 0) break;
    // The bare line end behind an answer cut at its limit is not an empty line.
    if (held == 0) {
      if (continued) continue;
      break;
    }
    // A read that fills the buffer may have stopped before the line's end; a shorter one took
    // the line end, or the input ended.
    bool more = held == LINE_ROOM;
    for (;;) {
      while (more && held < LINE_ROOM) {
        const int room = LINE_ROOM - held;
        const int got = console_read_line(line + held, room + 1, continued);
        if (got <= 0) {
          more = false;  // the line end alone, or the end of the input
          break;
        }
        held += got;
        more = got == room;
      }
      if (held == 0) break;
      const size_t piece = comment_piece_length(std::string_view(line, static_cast<size_t>(held)));
      if (!chain_line(tail_pp, line, piece)) return 1;
      held -= static_cast<int>(piece);
      memmove(line, line + piece, static_cast<size_t>(held));
    }
  }
  return 0;
}
