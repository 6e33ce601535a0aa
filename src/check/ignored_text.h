// Text the reader passes over without a word.
#pragma once

#include "check/file_report.h"

// Adds warnings for text the reader ignores: in the fixed lines but those whose bit is set in
// refused_lines (bit n for line n), and in the lines behind the comments, which end at the
// reader's line last_read.
void check_ignored_text(file_report& report, int last_read, unsigned refused_lines = 0);

// Adds a note where only empty lines follow the comments: the reader ends the comments at the
// first and never reads the rest, so the file is valid, but kemforge never writes them and
// --answers finds no answers for the file. Call it once the fixes are kept, as the last problem.
void note_empty_end(file_report& report);
