// The comment entry of both commands: free lines typed after the questions.
#pragma once

#include "model/kem_info.h"

// Prints the comment prompt once, then chains the lines typed, in order, at *comment_pp
// until an empty line or the end of input. A line longer than COMMENT_TEXT_LONGEST characters
// becomes several comment lines of at most that many, in order; only a line that is empty as
// typed ends the entry. Returns 0, or 1 when a
// block could not be had: the entry then ends with the lines chained so far, or
// COMMENT_INPUT_REFUSED after printing the console's refusal of UTF-16 input: nothing may be
// written then. The chain is always null-terminated.
constexpr int COMMENT_INPUT_REFUSED = 2;
// The longest comment text kept in one block: with its quote it is a line of 98 characters,
// the longest the reader takes whole.
constexpr int COMMENT_TEXT_LONGEST = 97;
int get_new_kem_comment(text_block** comment_pp);
