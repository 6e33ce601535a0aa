// A settings file (.kemcheckrc) holds options for the files of its folder and the folders
// below it, so that a site keeps its choices (a deliberate value that is no catalogue's, left
// out with exclude=) beside its files instead of on every command line. It is looked for from a
// file's folder upwards, as an editor looks for its settings; without one there, the user's own
// in the home folder counts.
#pragma once

#include <string>
#include <vector>

// What one settings file sets. Each line is NAME=VALUE, as the long option --NAME=VALUE;
// blank lines and lines that begin with '#' say nothing.
struct check_settings {
  std::string path;  // the file read; empty when none was found
  std::vector<std::string> excluded, included;
  bool include_given = false;
  int errors_only = -1;   // severity=: 1 error, 0 warning, -1 not set
  int max_problems = -1;  // max-problems=: -1 not set
};

// The name the settings file has in every folder.
constexpr const char* SETTINGS_FILE_NAME = ".kemcheckrc";

// The settings file for a file named by a command-line argument (a path, '\' separating folders
// as '/' does; "-" for standard input, which counts as in the current folder): the first
// SETTINGS_FILE_NAME from the argument's folder up to the root, else the one in home (when
// given). Empty when there is none.
std::string find_settings_file(const std::string& argument, const std::string& home);

// Reads the settings file at path into settings. Returns "", or why it cannot be taken, as
// "PATH:LINE: what is wrong" (or "PATH: cannot read it: ...").
std::string read_settings_file(const std::string& path, check_settings& settings);
