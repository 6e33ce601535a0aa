// kemcheck's output: a description in words with the problems as FILE:LINE: lines, or one
// JSON document for scripts.
#pragma once

#include <string>
#include <vector>

#include "check/file_check.h"

// Prints the problems of the file, and before them, unless quiet, what the file describes.
void print_report(const file_report& report, bool quiet);

// The reports as a JSON array, one object a file, with every field's value and its name.
std::string reports_json(const std::vector<file_report>& reports);
