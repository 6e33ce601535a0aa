#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "check/file_check.h"
#include "check_support.h"

namespace {

// Side A and side B of a file of the router module or the router core module: identifier and
// parameter line of each. The valid file's sides are TW-A2 at 78K (5 MHz) and TW-A1 at 1.25M.
struct sides_case {
  const char* what;
  std::map<int, std::string> lines;
  std::vector<std::string> expected;
};

const std::string core_at_1250khz = "Custom at 156K, clock 1.25 MHz";

std::string note_of(const std::string& a, const std::string& b, const std::string& reasons) {
  return "0:0 note [joined-sides] sides A (" + a + ") and B (" + b +
         ") are each a side the questionnaire writes, but it never writes the two in one file: " +
         reasons +
         "; the file is still valid (the reader takes it, and JOIN makes such files from two "
         "one-sided ones), but --answers finds no answers that write it";
}

}  // namespace

// The pairs JOIN makes that the questionnaire refuses or never reaches, each with the platform
// that comes nearest; pairs it writes get nothing, and a side already warned about no note.
TEST(CheckJoinedSides, NotesThePairsTheQuestionnaireNeverWrites) {
  const sides_case cases[] = {
      {"the valid file", {}, {}},
      {"two core module sides at 1.25 MHz",
       {{6, "80:00:01:01:01:01:1E:21"},
        {7, "80:00:01:01:01:01:1E:21"},
        {10, "0 2 3 6 3 1254 0"},
        {11, "0 2 3 5 3 1254 0"}},
       {note_of(core_at_1250khz, core_at_1250khz,
                "the router module writes no such side A; the router core module writes each of "
                "them, but refuses the two together")}},
      {"one of them at 10 MHz", {{6, "80:00:01:01:01:01:1E:21"}, {10, "0 2 3 6 3 1254 0"}}, {}},
      {"a module side beside a core module side",
       {{7, "80:00:01:01:01:01:1E:21"}, {11, "0 2 3 6 3 1254 0"}},
       {note_of("Twisted Pair 78 (TW-A2) at 78K, clock 5 MHz", core_at_1250khz,
                "the router module writes no such side B beside it; the router core module writes "
                "no such side A")}},
      {"side B warned about",
       {{6, "80:00:01:01:01:01:1E:21"},
        {7, "80:00:01:01:01:01:1E:21"},
        {10, "0 2 3 6 3 1254 0"},
        {11, "9 2 3 5 3 1254 0"}},
       {}},
  };
  for (const sides_case& c : cases) {
    file_report report = check_bytes(file_with(c.lines));
    std::vector<std::string> notes;
    for (const std::string& text : problem_texts(report))
      if (text.find("[joined-sides]") != std::string::npos) notes.push_back(text);
    EXPECT_EQ(c.expected, notes) << c.what;
    if (!c.expected.empty()) {
      EXPECT_EQ(c.expected[0], problem_texts(report)[0]) << c.what;
    }
  }
}

// Notes that explain no problem before them must not cost another problem its fix: the one of the
// file as a whole goes first, the one of the empty lines at the end last.
TEST(CheckNotesOfAValidFile, LeaveTheFixesOfTheOtherProblems) {
  const file_report report = check_bytes(file_with({{5, "FLEXIBLE x"},
                                                    {6, "80:00:01:01:01:01:1E:21"},
                                                    {7, "80:00:01:01:01:01:1E:21"},
                                                    {10, "0 2 3 6 3 1254 0"},
                                                    {11, "0 2 3 5 3 1254 0"}}) +
                                         "\r\n");
  ASSERT_EQ(3u, report.problems.size());
  EXPECT_EQ(std::string("joined-sides"), report.problems[0].code);
  EXPECT_EQ(std::string("ignored-text"), report.problems[1].code);
  EXPECT_NE(0, report.problems[1].fix.column);
  EXPECT_EQ(
      "14:0 note [empty-lines-at-end] an empty line at the end of the file: the reader ends "
      "the comments there and reads no further, so the file is valid, but kemforge never "
      "writes an empty line, so --answers finds no answers for the file until it is removed",
      problem_texts(report)[2]);
}
