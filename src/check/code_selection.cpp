// Every problem code with its severity, so that a code on the command line is known before any
// file is read, and the selection applied to a file's problems.

#include "check/code_selection.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

enum code_severity { CODE_ERROR, CODE_WARNING, CODE_NOTE };

struct problem_code {
  const char* name;
  code_severity severity;
};

// The codes of kemcheck(1)'s PROBLEM CODES, in its order.
const problem_code problem_codes[] = {
    {"cannot-open", CODE_ERROR},
    {"name-too-long", CODE_ERROR},
    {"line-missing", CODE_ERROR},
    {"ctrl-z", CODE_ERROR},
    {"no-kem-version", CODE_ERROR},
    {"no-version-number", CODE_ERROR},
    {"nul-byte", CODE_ERROR},
    {"utf-16", CODE_ERROR},
    {"cr-line-ends", CODE_ERROR},
    {"firmware-word", CODE_ERROR},
    {"identifier-form", CODE_ERROR},
    {"too-few-values", CODE_ERROR},
    {"not-a-number", CODE_ERROR},
    {"value-out-of-range", CODE_ERROR},
    {"too-many-values", CODE_ERROR},
    {"no-memory", CODE_ERROR},
    {"refused", CODE_ERROR},
    {"too-large", CODE_WARNING},
    {"long-line", CODE_WARNING},
    {"long-comment", CODE_WARNING},
    {"unknown-code", CODE_WARNING},
    {"unknown-transceiver", CODE_WARNING},
    {"transceiver-firmware", CODE_WARNING},
    {"rate-not-offered", CODE_WARNING},
    {"clock-not-offered", CODE_WARNING},
    {"no-such-channel", CODE_WARNING},
    {"wrong-medium", CODE_WARNING},
    {"firmware-byte", CODE_WARNING},
    {"model-byte", CODE_WARNING},
    {"never-written", CODE_WARNING},
    {"other-platform", CODE_WARNING},
    {"wrong-side-identifier", CODE_WARNING},
    {"identifier-start", CODE_WARNING},
    {"ignored-text", CODE_WARNING},
    {"ignored-lines", CODE_WARNING},
    {"processor-model", CODE_WARNING},
    {"firmware-revision", CODE_WARNING},
    {"line-missing-above", CODE_NOTE},
    {"line-too-many", CODE_NOTE},
    {"lines-swapped", CODE_NOTE},
    {"line-broken", CODE_NOTE},
    {"lines-run-together", CODE_NOTE},
};

const problem_code* find_code(const std::string& name) {
  const problem_code* end = std::end(problem_codes);
  const problem_code* found = std::find_if(
      std::begin(problem_codes), end, [&name](const problem_code& c) { return name == c.name; });
  return found != end ? found : nullptr;
}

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
      const problem_code* code = find_code(name);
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

void leave_out_codes(file_report& report, const code_selection& selection) {
  if (selection.excluded.empty() && !selection.include_given) return;
  std::vector<check_problem> kept;
  bool previous_kept = true;  // a note goes with the problem before it
  for (check_problem& problem : report.problems) {
    bool keep = problem.error;
    if (!keep)
      keep = !listed(selection.excluded, problem.code) &&
             (!selection.include_given || listed(selection.included, problem.code)) &&
             (!problem.note || previous_kept);
    if (!problem.note) previous_kept = keep;
    if (keep) kept.push_back(std::move(problem));
  }
  report.problems = std::move(kept);
}
