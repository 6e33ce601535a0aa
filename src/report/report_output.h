// The choice of output form: the reports of a run in words, as one JSON document, as JSON
// Lines, as a SARIF log, as checkstyle XML, or as the unified diff of the certain fixes. A new
// form is a value here, a writer of its own beside the others in report/, and a case in
// report_output.
#pragma once

#include "check/code_selection.h"
#include "check/file_report.h"
#include "report/report_sarif.h"
#include "report/report_text.h"

enum output_form { WORDS, JSON_DOCUMENT, JSON_LINES, SARIF_LOG, CHECKSTYLE_XML, FIX_DIFF };

// The reports of a run in their form: begun, one for each file as it is checked, ended.
class report_output {
 public:
  explicit report_output(output_form form);
  // selection: what the report was checked with, for the checks of a diff's later passes.
  void print(const file_report& report, const report_style& style, const code_selection& selection);
  void end();

 private:
  output_form form_;
  sarif_log log_;
  bool first_ = true;
};

// The file's certain fixes as a diff, pass after pass until they settle, as --fix makes them:
// nothing for a file without one. A file whose bytes cannot be read again is said on standard
// error.
void print_fix_diff(const file_report& report, const code_selection& selection, bool errors_only);

// The name a diff gives the file of that name: the name as given, except where patch -p0 would
// refuse it (a name from the root, or one with a ".." in it); that one relative to the current
// folder where the file lies inside it, else as given (for git apply --unsafe-paths).
std::string diff_name(const std::string& name);
