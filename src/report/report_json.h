// kemcheck's output for scripts: one JSON document, written a file at a time.
#pragma once

#include "check/file_report.h"

// The JSON array on standard output, one object a file: the start, each file's object as it is
// checked (first for the first of them), then the end (any: some object was printed). Every
// field's value comes with its name; a text that is not UTF-8 comes with its exact bytes in
// hexadecimal as well ("file_bytes", "comment_bytes"). With one_line, the object is written on
// a line of its own with nothing around it (JSON Lines: no start, no end).
void print_json_start();
void print_json_report(const file_report& report, bool first, bool errors_only,
                       bool one_line = false);
void print_json_end(bool any);
