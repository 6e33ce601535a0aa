// The words every room uses: severities, quotations, program identifiers.

#include "check/problem.h"

const char* severity_word(const check_problem& problem) {
  return problem.error ? "error" : problem.note ? "note" : "warning";
}

bool is_shown(const check_problem& problem, bool errors_only) {
  return problem.error || problem.note || !errors_only;
}

std::string excerpt(std::string_view text) {
  constexpr size_t SHOWN = 40;
  if (text.size() <= SHOWN) return std::string(text);
  return std::string(text.substr(0, SHOWN - 3)) + "...";
}

std::string identifier_text(const uint8_t progid[8]) {
  return format_message("%02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X", progid[0], progid[1], progid[2],
                        progid[3], progid[4], progid[5], progid[6], progid[7]);
}
