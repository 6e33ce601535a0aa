// kemcheck's command line: its help, its options and their refusals. A new option is a row of
// the table in options.cpp, a field here, and its words in the help.
#pragma once

#include <string>

#include "kemcheck/run_policy.h"
#include "report/report_output.h"

// What the options of a command line say; the FILE arguments follow them, from first_file.
struct check_options {
  output_form form = WORDS;
  given_settings given;  // the style and the code lists every file's settings start from
  const char* color = "auto";
  bool answers = false, normalize = false, fix = false, no_config = false, lsp = false;
  bool replay = false, build = false, all_or_none = false;
  bool diff = false, fields = false;  // --diff OLD NEW, --fields FILE
  int first_file = 0;
};

// The words of --help, on standard output.
void print_help();

// Says the mistake and where the help is, on standard error; returns USAGE_ERROR.
int usage_error(const std::string& message);

// Reads the options of the command line into options. Returns -1 when the run goes on, else the
// status the run ends with: it asked for the help or the version (printed), or an option is
// wrong (said).
int read_options(int argc, char** argv, check_options& options);
