// The answers that make CREATE write a file's lines 4 to 11 and its comment lines again.
#pragma once

#include <string>
#include <vector>

#include "check/file_report.h"

struct answers_result {
  bool found;
  std::string answers;               // one a line, the comments last, then an empty line
  std::vector<std::string> reasons;  // when none were found: the fields that stand in the way
  // With normalize: the lines 4 to 11 that kemforge writes in another form than the file, as
  // "N: kemforge writes ... where the file has ..." (N the file's line).
  std::vector<std::string> changed;
  // When found: lines 4 to 11 as kemforge writes them (the file's, or with normalize their
  // form).
  std::vector<std::string> written;
};

// Searches the answers through the questionnaire and the comment entry themselves, and checks
// that the description they give is written exactly as the file holds it. report must be of a
// file the reader accepted. With normalize, lines 4 to 11 that read as the same description in
// another form (letter case, blanks, leading zeros or signs, text the reader ignores) do not
// stand in the way: they are listed in changed.
answers_result find_answers(const file_report& report, bool normalize = false);

// Whether a comment line typed at the comment entry gives exactly this comment.
bool comment_types_as_itself(const std::string& comment);

// Whether a comment typed as one line at the comment entry is kept whole, in the comment lines
// the entry cuts a long line into.
bool comment_types_whole(const std::string& comment);
