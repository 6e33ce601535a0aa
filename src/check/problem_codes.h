// Every problem code kemcheck gives, with its severity and its meaning in one line: the list the
// options check codes against and the SARIF form describes its rules by. kemcheck(1)'s PROBLEM
// CODES lists the same codes, in the same order, with the same words.
#pragma once

#include <cstddef>
#include <string_view>

enum code_severity { CODE_ERROR, CODE_WARNING, CODE_NOTE };

struct problem_code {
  const char* name;
  code_severity severity;
  const char* meaning;  // one sentence, as the manual page begins the code's entry
};

extern const problem_code problem_codes[];
extern const size_t problem_code_count;

// The row of the code, or null for a code no problem has.
const problem_code* find_problem_code(std::string_view name);
