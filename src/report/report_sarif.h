// kemcheck's report as a SARIF 2.1.0 log, the form that code-scanning services and editors
// read: one run of kemcheck, its rules (one a problem code), and a result a problem.
#pragma once

#include "check/file_report.h"

// What the log has written so far.
struct sarif_log {
  bool any_result = false;
};

// The log on standard output, written a file at a time: the start (the tool and every rule),
// each file's results as it is checked, then the end. Columns count characters (code points,
// as the run's columnKind says), each byte that is no part of a UTF-8 character one; a problem
// of the line as a whole has no column, one of the file as a whole no region. A note is a
// result of its own, of level "note", related to the problem before it.
void print_sarif_start(sarif_log& log);
void print_sarif_report(sarif_log& log, const file_report& report, bool errors_only);
void print_sarif_end(const sarif_log& log);
