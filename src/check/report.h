// kemcheck's output: a description in words with the problems as FILE:LINE:COLUMN: lines, or
// one JSON document for scripts, written a file at a time.
#pragma once

#include <cstdio>

#include "check/file_check.h"

// How problems are shown.
struct report_style {
  bool quiet = false;        // only the problems, not what the file describes
  bool errors_only = false;  // --severity=error: warnings are left out
  bool color = false;        // escape sequences of a terminal
  bool explain = false;      // every field decoded, in place of the short description
};

// --explain: every line and field of a file the reader takes, with its raw value and meaning
// (explain.cpp).
void print_explanation(const file_report& report, FILE* out);

// Prints the problems of the file to out, each with the line it concerns and a caret under the
// column as compilers print them, and before them, unless quiet, what the file describes.
void print_report(const file_report& report, const report_style& style, FILE* out);

// The JSON array, one object a file: the start, each file's object as it is checked (first for
// the first of them), then the end (any: some object was printed). Every field's value comes
// with its name; a text that is not UTF-8 comes with its exact bytes in hexadecimal as well
// ("file_bytes", "comment_bytes"). With one_line, the object is written on a line of its own
// with nothing around it (JSON Lines: no start, no end).
void print_json_start();
void print_json_report(const file_report& report, bool first, bool errors_only,
                       bool one_line = false);
void print_json_end(bool any);
