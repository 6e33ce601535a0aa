// The simple slips of a hand edit that make the reader refuse a fixed line: a line missing, one
// line too many, two neighbouring lines swapped, one line broken in two, two lines run together.
// Each is the file as it would read mended, and a note that names the slip.
#pragma once

#include <vector>

#include "check/file_report.h"
#include "check/mended_file.h"
#include "check/problem.h"

struct slip {
  std::vector<mended_line> lines;  // the file mended
  check_problem note = {};         // what was done to the file, at the file's line
  int dropped = 0;       // a file line whose problems in the mended file are the refusal's, else 0
  bool repeats = false;  // the line taken away repeats the one before it
};

// The file as it stands, the refused line (reader line and file line `refused`) taken as each
// line of its kind that could have stood there: no note, and the line's own problems dropped.
std::vector<slip> as_it_stands(const line_map& map, int refused);

// The file as it stands, ended early: each fixed line it lacks put in as CREATE writes it (a
// one-sided file's side B lines as '*').
slip completed(const line_map& map);

// Every simple slip at the refused line or just before it, nearest first.
std::vector<slip> slips_at(const line_map& map, int refused);

// How many of the notice, time and empty lines of the mended file hold the text of a line of
// another kind: the header's key, a firmware word, an identifier, buffer values or parameter
// figures. The reader
// takes any text there, so a mend that leaves such a line there reads well only by chance.
int misplaced_lines(const std::vector<mended_line>& lines);

// ---- single mends, for a guess made elsewhere ----

// A line missing before the file's line `at`: each line that could have stood there put in.
std::vector<slip> missing_before(const line_map& map, int at);
// The file's line `at` taken away.
slip without_line(const line_map& map, int at);
// The file's lines a and b exchanged.
slip with_lines_swapped(const line_map& map, int a, int b);

// ---- a file the reader takes ----

// Every simple slip among the fixed lines of a file the reader took, and a digit mistyped in an
// identifier: each the file as it would read undone, with a note that says what to do and the
// fix that does it (of whole lines, or within the identifier's line).
std::vector<slip> slips_in_taken_file(const line_map& map);

// Where one slip explains every warning of a file the reader took, undoing it gives a file
// without a problem, and no other slip does so otherwise (a repeated line taken away goes before
// any other slip): the warnings give way to the slip's note and its fix. Where two slips would, a
// note before the warnings names both, and no fix is left: which is right is for the user.
void name_slip_of_taken_file(file_report& report);
