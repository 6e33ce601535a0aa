// The codes a user names, checked against the table of every code before any file is read, and
// the selection applied to a file's problems.

#include "check/code_selection.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "check/problem_codes.h"

namespace {

bool listed(const std::vector<std::string>& codes, const char* code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

std::string add_codes(std::vector<std::string>& codes, const char* list, bool excluding) {
  const char* const option = excluding ? "--exclude" : "--include";
  for (const char* at = list;; ++at) {
    const char* end = strchr(at, ',');
    const std::string name = end != nullptr ? std::string(at, end) : std::string(at);
    if (!name.empty()) {
      const problem_code* code = find_problem_code(name);
      if (code == nullptr)
        return std::string(option) + ": '" + name + "' is no problem code (kemcheck(1) lists them)";
      if (excluding && code->severity == CODE_ERROR)
        return std::string(option) + ": '" + name +
               "' is an error's code, and errors are always shown";
      codes.push_back(name);
    }
    if (end == nullptr) return "";
    at = end;
  }
}

namespace {

std::vector<check_problem> selected(std::vector<check_problem>& problems,
                                    const code_selection& selection, bool& slip_left_out) {
  std::vector<check_problem> kept;
  bool previous_kept = true;  // a note goes with the problem before it
  for (check_problem& problem : problems) {
    bool keep = problem.error;
    if (!keep)
      keep = !listed(selection.excluded, problem.code) &&
             (!selection.include_given || listed(selection.included, problem.code)) &&
             (!problem.note || problem.alone || previous_kept);
    if (!problem.note) previous_kept = keep;
    if (!keep && problem.slip) slip_left_out = true;
    if (keep) kept.push_back(std::move(problem));
  }
  return kept;
}

}  // namespace

void leave_out_codes(file_report& report, const code_selection& selection) {
  if (selection.excluded.empty() && !selection.include_given) return;
  bool slip_left_out = false;
  report.problems = selected(report.problems, selection, slip_left_out);
  // A slip's note left out: the warnings it stands for are shown as they are.
  if (slip_left_out && !report.explained.empty())
    report.problems = selected(report.explained, selection, slip_left_out);
  report.explained.clear();
}
