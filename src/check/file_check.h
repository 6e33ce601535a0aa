// The check of one description file: read once by JOIN's own reader, then looked at by each
// room of the check in turn (verdict, recovery, line lengths, sides, ignored text).
#pragma once

#include <string>

#include "check/file_report.h"

struct text_stream;

// Reads and checks the file an argument names ("-": standard input). Never fails: whatever
// happened is in the report.
// The file is opened once and read once, in the order the reader reads it; a file the reader
// refuses is read no further than a little behind the line where it stopped.
file_report check_file(const char* argument);

// Reads and checks an open stream, which it closes, into a report that holds its name. Without
// name_slips, as for a file mended on trial, no slip of an edit is looked for in a file the
// reader takes, and the fixes are not tried.
void check_stream(file_report& report, text_stream& in, bool name_slips = true);

// The report of a text held in memory, as a file of that name holding those bytes would give
// it: what an editor holds, checked as it is typed.
file_report check_text(const std::string& name, const std::string& text, bool name_slips = true);
