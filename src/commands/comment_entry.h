// The comment entry of both commands: free lines typed after the questions.
#pragma once

#include "model/kem_info.h"

// Prints the comment prompt once, then chains the lines typed, in order, at *comment_pp
// until an empty line or the end of input. A line longer than 99 characters becomes several
// comment lines; only a line that is empty as typed ends the entry. Returns 0, or 1 when a
// block could not be had: the entry then ends with the lines chained so far, or
// COMMENT_INPUT_REFUSED after printing the console's refusal of UTF-16 input: nothing may be
// written then. The chain is always null-terminated.
constexpr int COMMENT_INPUT_REFUSED = 2;
int get_new_kem_comment(text_block** comment_pp);
