// A description file as it would read with a slip of a hand edit mended: its lines, each knowing
// where its text stands in the file, so that what the check finds in the mended file is told at
// the file's own lines and columns.
#pragma once

#include <string>
#include <vector>

#include "check/line_map.h"
#include "check/problem.h"

struct mended_line {
  std::string text;
  int line = 0;       // the file's line the text comes from (from 1); 0 for a line put in
                      // place of one that is missing, whose problems are nobody's
  int offset = 0;     // where the text begins in that line: its column there, less one
  int joined_at = 0;  // 0, or the column (from 1) from which the text is that of the file's
                      // next line, for two lines taken as one
};

// The file's lines as they stand: line n is the file's line n.
std::vector<mended_line> file_as_it_stands(const line_map& map);

// The bytes of the mended file: its lines with line ends, as the file ends them (the last one
// may have none, and a Ctrl-Z byte that ended the file ends it too).
std::string mended_text(const std::vector<mended_line>& lines, const line_map& map);

// Moves a problem found in the mended file to the file's line and column. Returns false when it
// is nobody's: on a line put in place, or on the file as a whole.
bool place_in_file(check_problem& problem, const std::vector<mended_line>& lines,
                   const line_map& map);
