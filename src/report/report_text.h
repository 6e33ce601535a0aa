// kemcheck's output in words: what a file describes, then its problems as FILE:LINE:COLUMN:
// lines, as compilers print them.
#pragma once

#include <cstdio>

#include "check/file_report.h"

// How problems are shown.
struct report_style {
  bool quiet = false;        // only the problems, not what the file describes
  bool errors_only = false;  // --severity=error: warnings are left out
  bool color = false;        // escape sequences of a terminal
  bool explain = false;      // every field decoded, in place of the short description
  bool one_line = false;     // --format=gcc: a line a problem, without the line it concerns
  int max_problems = 0;      // errors and warnings shown a file before the rest are counted; 0:
                             // all (a note goes with the problem before it, and is not counted)
};

// Prints the problems of the file to out, each with the line it concerns and a caret under the
// column as compilers print them, and before them, unless quiet, what the file describes (on
// standard output).
void print_report(const file_report& report, const report_style& style, FILE* out);
