#include "kemcheck/diff_outputs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "check/file_check.h"
#include "check/fixes.h"
#include "file/kem_names.h"
#include "kemcheck/options.h"
#include "kemcheck/run_policy.h"
#include "platform/report_stream.h"
#include "report/report_text.h"
#include "report/router_diff.h"

namespace {

// Whether the file could not be opened or read.
bool unopened(const file_report& report) {
  return std::any_of(report.problems.begin(), report.problems.end(),
                     [](const check_problem& p) { return strcmp(p.code, "cannot-open") == 0; });
}

// The bytes of a file checked, read again; those the check kept (its lines without their line
// ends) where they cannot be read again, as standard input cannot.
std::string file_bytes(const file_report& report, bool& exact) {
  std::string bytes;
  exact = report.name != "<stdin>" && read_file_bytes(report.name, bytes);
  if (!exact) bytes = report.map.text;
  return bytes;
}

}  // namespace

int print_diff(const std::string& old_file, const std::string& new_file, bool json) {
  const kem_names_listing_session listing;  // the files are named in any letter case
  const file_report before = check_file(old_file.c_str());
  const file_report after = check_file(new_file.c_str());
  const bool compared = before.accepted && after.accepted;
  std::vector<router_change> changes;
  bool same_bytes = false;
  if (compared) {
    changes = router_changes(before, after);
    bool exact_before = false, exact_after = false;
    const std::string a = file_bytes(before, exact_before), b = file_bytes(after, exact_after);
    // Of standard input only the lines are kept: their line ends are not compared.
    same_bytes = exact_before && exact_after ? a == b : before.map.text == after.map.text;
  }
  if (json) {
    print_router_changes_json(before, after, changes, same_bytes, stdout);
  } else if (compared) {
    print_router_changes(changes, same_bytes, stdout);
  } else {
    // The reader's errors, as kemcheck -q says them, in place of a comparison of what it
    // refused.
    report_style style;
    style.quiet = true;
    style.errors_only = true;
    for (const file_report* r : {&before, &after})
      if (!r->accepted) print_report(*r, style, stdout);
  }
  return !compared ? DIFF_TROUBLE : changes.empty() ? DIFF_SAME : DIFF_CHANGED;
}

int print_fields(const std::string& file) {
  const kem_names_listing_session listing;
  const file_report report = check_file(file.c_str());
  if (unopened(report)) {
    report_style style;
    style.quiet = true;
    print_report(report, style, stderr);
    return SOME_REFUSED;
  }
  bool exact = false;
  print_field_listing(report, file_bytes(report, exact), stdout);
  return ALL_CLEAN;
}

int run_diff(const check_options& options, int argc, char** argv) {
  const int first = options.first_file;
  const bool diff = options.diff;
  const int wanted = diff ? 2 : 1;
  const bool json = options.form == JSON_DOCUMENT;
  const report_style& style = options.given.style;
  if (first + wanted != argc || (diff && options.fields) || options.answers || options.fix ||
      options.normalize || style.one_line || style.explain ||
      (options.form != WORDS && !(diff && json)))
    return usage_error(diff ? "--diff takes two FILEs, OLD and NEW, and no other option but --json"
                            : "--fields takes one FILE, and no other option");
  if (diff && strcmp(argv[first], "-") == 0 && strcmp(argv[first + 1], "-") == 0)
    return usage_error("standard input (-) given more than once");
  return diff ? print_diff(argv[first], argv[first + 1], json) : print_fields(argv[first]);
}
