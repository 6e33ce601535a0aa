// The problem codes a user leaves out (--exclude) or keeps alone (--include). Errors are never
// left out: an error means JOIN refuses the file, which no option changes.
#pragma once

#include <string>
#include <vector>

#include "check/file_report.h"

struct code_selection {
  std::vector<std::string> excluded;
  std::vector<std::string> included;
  bool include_given = false;  // with it, only the included codes are shown (errors always are)
};

// Adds the codes of a comma-separated list (empty items skipped) to codes. Returns "" when
// every code is known, else the usage error that names the first that is not: a code no problem
// has, or with excluding an error's code, which is always shown.
std::string add_codes(std::vector<std::string>& codes, const char* list, bool excluding);

// Drops from the report the warnings and notes the selection leaves out, and the notes behind a
// warning it dropped; what is left counts for the exit status as before.
void leave_out_codes(file_report& report, const code_selection& selection);
