// --explain: a file the reader takes, decoded line by line and field by field.
#pragma once

#include <cstdio>

#include "check/file_report.h"

// Prints every line and field of the file with its raw value and meaning to out; nothing for a
// file the reader refused.
void print_explanation(const file_report& report, FILE* out);
