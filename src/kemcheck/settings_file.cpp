// Settings files are read before any file is checked, so that a mistake in one is a usage
// error, as the same option on the command line would be, and no report is half written.

#include "kemcheck/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "check/code_selection.h"
#include "check/problem.h"

namespace {

namespace fs = std::filesystem;

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool is_file(const fs::path& path) {
  std::error_code failed;
  return fs::is_regular_file(path, failed);
}

// A count of decimal digits alone, at most a billion or so, as --max-problems takes it.
bool read_count(const std::string& text, int& count) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  count = static_cast<int>(strtol(text.c_str(), nullptr, 10));
  return true;
}

// A list of codes with each code too long to be one cut as a message quotes it: no code is so
// long, so it is refused all the same, and a line of megabytes is not repeated on the terminal.
std::string codes_quoted_short(const std::string& list) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    out +=
        excerpt(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    out += ',';
    start = comma + 1;
  }
}

}  // namespace

std::string find_settings_file(const std::string& argument, const std::string& home) {
  std::string folder = argument == "-" ? "" : argument;
  const size_t last = folder.find_last_of("/\\");
  folder = last == std::string::npos ? "." : folder.substr(0, last + 1);
  std::replace(folder.begin(), folder.end(), '\\', '/');
  std::error_code failed;
  fs::path at = fs::absolute(fs::u8path(folder), failed).lexically_normal();
  if (!failed) {
    for (;;) {
      const fs::path candidate = at / SETTINGS_FILE_NAME;
      if (is_file(candidate)) return candidate.u8string();
      const fs::path parent = at.has_relative_path() ? at.parent_path() : at;
      if (parent == at) break;
      at = parent;
    }
  }
  if (!home.empty()) {
    const fs::path candidate = fs::u8path(home) / SETTINGS_FILE_NAME;
    if (is_file(candidate)) return candidate.u8string();
  }
  return "";
}

namespace {

// The settings of an open file, or the refusal of its first wrong line.
std::string read_settings_lines(std::ifstream& in, const std::string& path,
                                check_settings& settings) {
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    // The byte order mark an editor (Notepad) may save at the start of UTF-8 text says only that.
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      return where + "'" + excerpt(line) + "' is no setting: a line holds NAME=VALUE";
    std::string name = trimmed(line.substr(0, equals));
    const std::string value = trimmed(line.substr(equals + 1));
    if (name.compare(0, 2, "--") == 0) name.erase(0, 2);  // as an option is written, too
    if (name == "exclude" || name == "include") {
      const bool excluding = name == "exclude";
      const std::string refusal = add_codes(excluding ? settings.excluded : settings.included,
                                            codes_quoted_short(value).c_str(), excluding);
      if (!refusal.empty()) return where + refusal;
      if (!excluding) settings.include_given = true;
    } else if (name == "severity") {
      if (value != "error" && value != "warning")
        return where + "severity takes error or warning, not '" + excerpt(value) + "'";
      settings.errors_only = value == "error" ? 1 : 0;
    } else if (name == "max-problems") {
      if (!read_count(value, settings.max_problems))
        return where + "max-problems takes a number of 0 or more, not '" + excerpt(value) + "'";
    } else {
      return where + "'" + excerpt(name) +
             "' is no setting of a settings file (exclude, include, severity, max-problems)";
    }
  }
  if (in.bad()) return path + ": cannot read it: " + strerror(EIO);
  return "";
}

}  // namespace

std::string read_settings_file(const std::string& path, check_settings& settings) {
  settings.path = path;
  errno = 0;
  std::ifstream in(fs::u8path(path), std::ios::binary);
  if (!in && errno == ENOMEM) throw std::bad_alloc();  // the stream's buffer could not be had
  if (!in) return path + ": cannot read it: " + strerror(errno != 0 ? errno : EIO);
  // Memory that runs out while a line is read must reach the caller as itself, not as a read
  // error: the stream passes on what it meets only where it is asked to.
  in.exceptions(std::ios::badbit);
  try {
    return read_settings_lines(in, path, settings);
  } catch (const std::ios_base::failure&) {  // how the stream's buffer reports a failed read
    return path + ": cannot read it: " + strerror(errno != 0 ? errno : EIO);
  }
}
