// What kemcheck prints for --diff and --fields: the changes from one description to another,
// field by field, and the fields of one description as lines a version control system's diff can
// compare (its text conversion of a .KEM file).
#pragma once

#include <string>

struct check_options;

// The exit statuses of --diff, as diff(1) gives them.
enum diff_status {
  DIFF_SAME = 0,     // the two describe the same router (their form may differ)
  DIFF_CHANGED = 1,  // they describe different routers
  DIFF_TROUBLE = 2,  // a file cannot be opened or the reader refuses it: nothing compared
};

// --diff OLD NEW: the changes on standard output, in words or (json) as one JSON object. Returns
// a diff_status.
int print_diff(const std::string& old_file, const std::string& new_file, bool json);

// --fields FILE: the file's fields on standard output. Returns 0 where they were listed, a
// refused file's included (its listing says so), 1 where the file cannot be opened (said on
// standard error).
int print_fields(const std::string& file);

// A command line of --diff or --fields: judged (a usage error where it holds what they do not
// take), then run. Returns the exit status.
int run_diff(const check_options& options, int argc, char** argv);
