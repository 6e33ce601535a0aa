/*
 * Routes each file's report to the writer of the form chosen at construction. The constructor
 * writes the form's opening, print runs once a file, and end writes the closing, so it must come
 * last. Between calls only first_ and log_ carry state; a diff instead reads its file from disk
 * again.
 */
#include "report/report_output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "check/fixes.h"
#include "platform/report_stream.h"
#include "report/report_checkstyle.h"
#include "report/report_json.h"

report_output::report_output(output_form form) : form_(form) {
  if (form_ == JSON_DOCUMENT) print_json_start();
  if (form_ == SARIF_LOG) print_sarif_start(log_);
  if (form_ == CHECKSTYLE_XML) print_checkstyle_start();
}

void report_output::print(const file_report& report, const report_style& style,
                          const code_selection& selection) {
  switch (form_) {
    case WORDS:
      print_report(report, style, stdout);
      break;
    case JSON_DOCUMENT:
    case JSON_LINES:
      print_json_report(report, first_, style.errors_only, form_ == JSON_LINES);
      break;
    case SARIF_LOG:
      print_sarif_report(log_, report, style.errors_only);
      break;
    case CHECKSTYLE_XML:
      print_checkstyle_report(report, style.errors_only);
      break;
    case FIX_DIFF:
      print_fix_diff(report, selection, style.errors_only);
      break;
  }
  first_ = false;
}

void report_output::end() {
  // With no file printed, first_ is still true, so the end is told that no object came before it.
  if (form_ == JSON_DOCUMENT) print_json_end(!first_);
  if (form_ == SARIF_LOG) print_sarif_end(log_);
  if (form_ == CHECKSTYLE_XML) print_checkstyle_end();
}

void print_fix_diff(const file_report& report, const code_selection& selection, bool errors_only) {
  // Tested before the read, so a file with nothing to fix cannot give a read error.
  if (fixes_to_apply(report, errors_only).empty()) return;
  std::string bytes;
  if (!read_file_bytes(report.name, bytes)) {
    stream_print(stderr, "kemcheck: %s: cannot read it again: %s\n",
                 shown_text(report.name).c_str(), strerror(errno));
    return;
  }
  const std::string fixed = settled_fixes(bytes, report, selection, errors_only);
  const std::string diff = unified_diff(diff_name(report.name), bytes, fixed);
  stream_write(stdout, diff);
}

std::string diff_name(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path given = fs::u8path(name);
  bool refused = given.has_root_path();
  // Whole path parts are compared: "a/../x" is refused, "a..b/x" is not.
  for (const fs::path& part : given) refused = refused || part == "..";
  if (!refused) return name;
  std::error_code failed;
  const fs::path here = fs::current_path(failed);
  if (failed) return name;
  // Folds ".." by text alone, without following links: from /w/p, "../p/a" becomes /w/p/a, then
  // "a" below.
  const fs::path whole = fs::absolute(given, failed).lexically_normal();
  if (failed) return name;
  const fs::path inside = whole.lexically_relative(here);
  // The empty test must come first, as an empty path has no first part to read.
  if (inside.empty() || *inside.begin() == ".." || inside == ".") return name;
  return inside.generic_u8string();
}
