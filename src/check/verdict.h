// The reader's verdict in words: why it refused a file, at the line and column of the file
// where it stopped, quoting what it found there.
#pragma once

#include "check/file_report.h"

// The reader's reason for refusing the file of the report.
check_problem refusal_problem(const file_report& report);

// The line the reader refused as it would read the fixed line stop.line (from 1) in the reader's
// line piece_line: why, at the column where it stopped, quoting what it found.
check_problem line_problem(const file_report& report, const kem_read_stop& stop, int piece_line);

// The name of the reader's fixed line n ("side A's buffer line"), or "a comment line".
const char* line_name(int reader_line);
