#include "kemcheck/answer_outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "answers/answers.h"
#include "answers/building.h"
#include "answers/description_answers.h"
#include "answers/replay.h"
#include "check/file_check.h"
#include "check/fixes.h"
#include "kemcheck/run_policy.h"
#include "platform/report_stream.h"
#include "report/report_text.h"

// Standard output holds the answers or nothing: the reasons go to standard error, so that
// 'kemcheck --answers X.KEM | kemforge X' never feeds them to the questionnaire.
int print_answers(const char* argument, bool normalize) {
  file_report report = check_file(argument);
  if (!report.accepted) {
    report_style style;
    style.quiet = true;
    print_report(report, style, stderr);
    return SOME_REFUSED;
  }
  answers_result result = find_answers(report, normalize);
  if (!result.found) {
    for (const std::string& reason : result.reasons)
      stream_print(stderr, "%s: no answers recreate it: %s\n", shown_text(report.name).c_str(),
                   shown_text(reason).c_str());
    return SOME_REFUSED;
  }
  for (const std::string& change : result.changed)
    stream_print(stderr, "%s:%s\n", shown_text(report.name).c_str(), shown_text(change).c_str());
  stream_write(stdout, result.answers);
  stream_write(stdout, meant_marker(result.answers));
  return ALL_CLEAN;
}

bool names_json(const std::string& name) {
  if (name.size() < 5) return false;
  std::string end = name.substr(name.size() - 5);
  std::transform(end.begin(), end.end(), end.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return end == ".json";
}

namespace {

// No answers file and no description in JSON is larger: a questionnaire's answers are some
// twenty short lines, and this leaves room for ten thousand comment lines. A larger input is
// refused before it is read whole (a link to a device that never ends among them), and what a
// dry run keeps for each line of it stays within what the manual page says.
constexpr size_t LARGEST_ANSWERS = size_t{1} << 20;

// A building's document holds a description of some 2,500 bytes a router as --json prints it:
// this leaves room for several thousand.
constexpr size_t LARGEST_BUILDING = size_t{16} << 20;

// The bytes of a file named as given (no ".KEM" added), or of standard input for "-", of at most
// LARGEST_ANSWERS bytes. Says on standard error why it cannot be read; what names what the file
// should hold ("answers file", "description").
bool read_named_file(const std::string& name, std::string& bytes, const char* what,
                     size_t largest = LARGEST_ANSWERS) {
  const std::string shown = name == "-" ? "standard input" : shown_text(name);
  bool larger = false;
  if (name != "-") {
    if (read_file_bytes(name, bytes, largest)) return true;
    if (errno != EFBIG) {
      stream_print(stderr, "kemcheck: %s: %s\n", shown.c_str(), strerror(errno));
      return false;
    }
    larger = true;
  } else {
    static char buffer[65536];
    size_t got;
    while (!larger && (got = fread(buffer, 1, sizeof buffer, stdin)) > 0) {
      larger = got > largest - bytes.size();
      if (!larger) bytes.append(buffer, got);
    }
    if (!larger && ferror(stdin) != 0) {
      stream_print(stderr, "kemcheck: standard input cannot be read\n");
      return false;
    }
  }
  if (larger)
    stream_print(stderr, "kemcheck: %s: more than %zu bytes, larger than any %s: not read\n",
                 shown.c_str(), largest, what);
  return !larger;
}

}  // namespace

// The answers for a description in JSON; as print_answers, the reasons go to standard error.
int print_description_answers(const std::string& name) {
  std::string text;
  if (!read_named_file(name, text, "description")) return SOME_REFUSED;
  description_answers result = answers_for_description(text);
  if (!result.found) {
    for (const std::string& reason : result.reasons)
      stream_print(stderr, "%s: no answers give it: %s\n", shown_text(name).c_str(),
                   shown_text(reason).c_str());
    return SOME_REFUSED;
  }
  stream_write(stdout, result.answers);
  stream_write(stdout, meant_marker(result.answers));
  return ALL_CLEAN;
}

// --replay: each line of the answers with what it met, on standard output.
int print_replay(const std::string& name) {
  std::string bytes;
  if (!read_named_file(name, bytes, "answers file")) return SOME_REFUSED;
  const replay_result result = replay_answers(bytes);
  for (const replay_line& line : result.lines)
    if (line.line > 0)
      stream_print(stdout, "%s:%d: %s\n", shown_text(name).c_str(), line.line, line.text.c_str());
    else
      stream_print(stdout, "%s: %s\n", shown_text(name).c_str(), line.text.c_str());
  return result.verdict == REPLAY_EXACT    ? ALL_CLEAN
         : result.verdict == REPLAY_UNEVEN ? SOME_REFUSED
                                           : SOME_WARNED;
}

// --build: the files written on standard output, the routers not made on standard error.
int print_building(const std::string& name, bool all_or_none) {
  std::string text;
  if (!read_named_file(name, text, "building's document", LARGEST_BUILDING)) return SOME_REFUSED;
  const std::string shown = shown_text(name);
  const building_result result = make_building(text, all_or_none);
  for (const std::string& reason : result.reasons)
    stream_print(stderr, "%s: %s\n", shown.c_str(), shown_text(reason).c_str());
  size_t not_made = 0;
  for (const building_router& router : result.routers) {
    if (router.made) {
      stream_print(stdout, "%s: router %zu written as %s\n", shown.c_str(), router.index + 1,
                   router.name.c_str());
      continue;
    }
    if (router.reasons.empty()) continue;  // could be made: none was, for another's sake
    ++not_made;
    const std::string which = "router " + std::to_string(router.index + 1) +
                              (router.file.empty() ? "" : " (" + shown_text(router.file) + ")");
    for (const std::string& reason : router.reasons)
      stream_print(stderr, "%s: %s not made: %s\n", shown.c_str(), which.c_str(),
                   shown_text(reason).c_str());
  }
  if (all_or_none && not_made > 0)
    stream_print(stderr, "%s: no file written: %zu of %zu routers cannot be made\n", shown.c_str(),
                 not_made, result.routers.size());
  return result.complete() ? ALL_CLEAN : SOME_REFUSED;
}
