// The spans SARIF marks and the names a diff gives, so that the forms point where the problem is
// and the tools that apply a diff take it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "report/problem_span.h"
#include "report/report_output.h"
#include "test_support.h"

namespace {

TEST(ProblemSpan, WordAtTheColumnOrWhatTheFixReplaces) {
  struct {
    const char* why;
    const char* line;
    int column;
    int fix_column, fix_length;
    size_t first, last;
  } cases[] = {
      {"the line as a whole", "FLEX", 0, 0, 0, 0, 4},
      {"a word up to a blank", "0 9 4 1", 3, 0, 0, 2, 3},
      {"an identifier byte up to its colon", "80:00:05", 4, 0, 0, 3, 5},
      {"a fix from the blank before the column on covers the rest", "0 4 0 7 x y", 9, 8, 4, 8, 11},
      {"a fix elsewhere does not count", "0 4 0 7 x y", 3, 8, 4, 2, 3},
      {"an empty line: an empty span", "", 1, 0, 0, 0, 0},
      {"a blank at the column: one character", "a  b", 2, 0, 0, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    check_problem p = {false, 1, c.column, "m"};
    p.fix.column = c.fix_column;
    p.fix.length = c.fix_length;
    const text_span span = problem_span(c.line, p);
    EXPECT_EQ(span.first, c.first);
    EXPECT_EQ(span.last, c.last);
  }
}

using DiffName = ScratchDirTest;

TEST_F(DiffName, AsGivenUnlessPatchWouldRefuseIt) {
  std::filesystem::create_directory("in");
  const std::string here = std::filesystem::current_path().generic_u8string();
  const std::string folder = std::filesystem::path(here).filename().u8string();
  struct {
    std::string given, shown;
  } cases[] = {
      {"LAB1.KEM", "LAB1.KEM"},
      {"./in/LAB1.KEM", "./in/LAB1.KEM"},          // as given: patch -p0 takes it
      {here + "/in/LAB1.KEM", "in/LAB1.KEM"},      // from the root, inside the folder
      {"../" + folder + "/LAB1.KEM", "LAB1.KEM"},  // with "..", inside the folder
      {"in/../LAB1.KEM", "LAB1.KEM"},
      {"../LAB1.KEM", "../LAB1.KEM"},  // outside: as given, for git apply --unsafe-paths
      {"/LAB1.KEM", "/LAB1.KEM"},
  };
  for (const auto& c : cases) EXPECT_EQ(diff_name(c.given), c.shown) << c.given;
}

}  // namespace
