// kemcheck's run policy: which settings hold for each file (its settings file's, then the
// command line's), what --fix does to a file, and the exit status the reports add up to.
#pragma once

#include <string>
#include <vector>

#include "check/code_selection.h"
#include "check/file_report.h"
#include "kemcheck/settings_file.h"
#include "report/report_output.h"
#include "report/report_text.h"

enum exit_status {
  ALL_CLEAN = 0,
  SOME_REFUSED = 1,
  SOME_WARNED = 2,
  USAGE_ERROR = 3,
  OUTPUT_FAILED = 4,  // standard output could not be written, or memory ran out
};

// The exit status a file's report adds to those before it. With errors_only (--severity=error)
// its warnings count no more than they show: a file with warnings only adds nothing, as a file
// whose only warnings --exclude leaves out.
int status_with(int status, const file_report& report, bool errors_only = false);

// The exit status a file --fix fixed and reported (fixed: its own status) adds to those before
// it: an output that failed counts over a file refused, which counts over a warning.
int status_after_fix(int status, int fixed);

// What the command line sets for every file.
struct given_settings {
  report_style style;
  code_selection selection;
  bool severity_given = false;  // --severity was given
  bool max_given = false;       // --max-problems was given
};

// A file to check, with the settings that hold for it: its settings file's, then the command
// line's.
struct file_job {
  std::string file;
  report_style style;
  code_selection selection;
};

// The command line's settings over those of the file's settings file: the code lists add up,
// and a severity or a number of problems given on the command line counts over the file's.
file_job job_for(const std::string& file, const check_settings& settings,
                 const given_settings& given);

// The job of each file, every settings file read (each once) before the first report, so that a
// mistake in one is a usage error: returns "" with jobs filled, else the mistake, as
// read_settings_file says it. With no_config no settings file is looked for.
std::string jobs_for(const std::vector<std::string>& files, bool no_config,
                     const given_settings& given, std::vector<file_job>& jobs);

// Checks the files, each reported in the form as it is checked (with fix, after its certain
// fixes are written into it), and returns the exit status of the run.
int check_files(const std::vector<file_job>& jobs, output_form form, bool fix);

// What a careful tool does at its end: a write error on standard output, seen when the stream
// is flushed and closed, is reported and fails the run. A standard output that was closed when
// the program started went to the null device: the report reached no one, which is a write
// error too, though no write failed. (A usage error writes nothing there.)
int finish(int status);
