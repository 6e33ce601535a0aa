// The characters a problem points at in its line, for the forms that mark a span rather than a
// column (SARIF's regions, an editor's squiggle).
#pragma once

#include <cstddef>
#include <string_view>

#include "check/problem.h"

// The span of p in text, its line, as byte offsets from 0: [first, last). From p's column to the
// end of what p's certain fix replaces, where the fix covers that column (all the text the reader
// ignores, say); else the word at p's column (up to a blank, a tab or a ':'), at least one
// character where the line has one. The line as a whole for a problem of no column.
struct text_span {
  size_t first;
  size_t last;
};
text_span problem_span(std::string_view text, const check_problem& p);
