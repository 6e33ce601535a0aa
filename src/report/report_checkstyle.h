// kemcheck's report as checkstyle XML, the form that many build servers and review tools read:
// a <file> element a file, an <error> element a problem.
#pragma once

#include "check/file_report.h"

// The document on standard output, written a file at a time: the start, each file's element as
// it is checked (also a file without problems has one), then the end. A note's severity is
// "info"; the line and the column are given only where the problem has them; the source is
// "kemcheck." and the problem's code.
void print_checkstyle_start();
void print_checkstyle_report(const file_report& report, bool errors_only);
void print_checkstyle_end();
