// The comment entry of both commands: free lines typed after the questions.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/kem_info.h"

// Prints the comment prompt once, then chains the lines typed, in order, at *comment_pp
// until an empty line or the end of input. A line longer than COMMENT_TEXT_LONGEST bytes
// becomes several comment lines, in order, as comment_piece_length cuts it; only a line that is
// empty as typed ends the entry. Returns 0, or 1 when a
// block could not be had: the entry then ends with the lines chained so far, or
// COMMENT_INPUT_REFUSED after printing the console's refusal of UTF-16 input: nothing may be
// written then. The chain is always null-terminated.
constexpr int COMMENT_INPUT_REFUSED = 2;
// The longest comment text kept in one block, in bytes: with its quote it is a line of 98, the
// longest the reader takes whole.
constexpr int COMMENT_TEXT_LONGEST = 97;
// The bytes of a typed line that decide where its first comment line ends: a longest piece and
// the rest of a UTF-8 character that may begin in it.
constexpr int COMMENT_PIECE_LOOKAHEAD = COMMENT_TEXT_LONGEST + 3;
int get_new_kem_comment(text_block** comment_pp);

// The length of the first comment line that a typed line (or the rest of one) gives: the whole
// of it up to COMMENT_TEXT_LONGEST bytes; beyond, COMMENT_TEXT_LONGEST bytes, or fewer where
// that cut would fall inside a well-formed UTF-8 character of two to four bytes, which then
// begins the next line (96 ASCII bytes and a two-byte letter give 96). Bytes that are no such
// character (another code page's, a sequence cut short) are cut at COMMENT_TEXT_LONGEST. Only
// the first COMMENT_PIECE_LOOKAHEAD bytes of rest are looked at: give at least those that the
// line holds.
size_t comment_piece_length(std::string_view rest);
