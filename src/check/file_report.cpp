// What a report tells as a whole: its comments as the reader takes them, errors and warnings.

#include "check/file_report.h"

#include <algorithm>

std::string_view comment_text(const file_report& report, int k) {
  std::string_view piece = reader_piece(report.map, 12 + k);
  return piece.empty() ? piece : piece.substr(1);  // behind the double quote
}

bool has_errors(const file_report& report) {
  return std::any_of(report.problems.begin(), report.problems.end(),
                     [](const check_problem& p) { return p.error; });
}

bool has_warnings(const file_report& report) {
  return std::any_of(report.problems.begin(), report.problems.end(),
                     [](const check_problem& p) { return !p.error && (!p.note || p.slip); });
}
