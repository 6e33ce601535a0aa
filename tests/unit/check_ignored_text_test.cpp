/*
 * Runs the check for ignored text on reports from read_only, so that the problems compared are
 * this check's own, and once on a large file through the whole of check_file. The check takes the
 * line where the reader stopped and, if wanted, a set of lines to pass over. Each expected text
 * begins with line and column, which pins the place of the warning as well as its words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/file_check.h"
#include "check/ignored_text.h"
#include "check_support.h"
#include "test_support.h"

namespace {
const std::string eighth_figure =
    file_with({{8, "2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 x"}, {10, "0 4 4 1 3 1254 0 7"}});
}  // namespace

TEST(CheckIgnoredText, WarnsAtTheFirstCharacterTheReaderPassesOver) {
  file_report report = read_only(eighth_figure);
  check_ignored_text(report, report.stop.line);
  EXPECT_EQ((std::vector<std::string>{
                "8:33 warning [ignored-text] the reader ignores \"x\" behind the fifteen buffer "
                "values",
                "10:18 warning [ignored-text] the reader ignores \"7\" behind the seven figures of "
                "the parameter line",
            }),
            problem_texts(report));
}

// The recovery passes the lines it found refused: their errors say what is wrong with them.
TEST(CheckIgnoredText, LeavesTheRefusedLinesAlone) {
  file_report report = read_only(eighth_figure);
  check_ignored_text(report, report.stop.line, 1u << 10);
  EXPECT_EQ((std::vector<std::string>{"8:33 warning [ignored-text] the reader ignores \"x\" behind "
                                      "the fifteen buffer values"}),
            problem_texts(report));
}

TEST(CheckIgnoredText, WarnsAboutSideBLinesOfAOneSidedFile) {
  file_report report = read_only(file_with({{7, "* B"}, {9, "*"}, {11, "0 5 0 1 3 1254 0"}}));
  ASSERT_TRUE(report.accepted);
  check_ignored_text(report, report.stop.line);
  EXPECT_EQ((std::vector<std::string>{
                "7:3 warning [ignored-text] the reader ignores \"B\" behind the * of a one-sided "
                "file",
                "11:1 warning [ignored-text] the reader ignores \"0 5 0 1 3 1254 0\" on side B's "
                "parameter line: the file has one side, so the line is not read",
            }),
            problem_texts(report));
}

// The lines behind the comments are counted up to the last one with text: blank lines at the
// very end are what an editor leaves.
TEST(CheckIgnoredText, CountsTheLinesBehindTheComments) {
  std::vector<std::string> lines = valid_lines();
  lines.insert(lines.end(), {"", "stray words", "", ""});
  file_report report = read_only(file_of(lines));
  check_ignored_text(report, report.stop.line);
  EXPECT_EQ((std::vector<std::string>{"14:0 warning [ignored-lines] an empty line ends the "
                                      "comments: the reader ignores this line and the 1 after it"}),
            problem_texts(report));
}

using CheckIgnoredTextLarge = ScratchDirTest;

// 100,000 lines: the comments end near the end of the file, and the warning stands there.
TEST_F(CheckIgnoredTextLarge, FindsTheEndOfAHundredThousandComments) {
  std::vector<std::string> lines = comment_lines(100000);
  lines[99999 - 1] = "stray words";
  write_file("BIG.KEM", file_of(lines));
  const file_report report = check_file("BIG.KEM");
  ASSERT_TRUE(report.accepted);
  EXPECT_EQ(99998 - KEM_FIXED_LINES, report.comment_count);
  // Each comment made by comment_lines carries its line number, so the text shows that the last
  // comment kept is the one directly before the stray line.
  EXPECT_EQ("c99998", comment_text(report, report.comment_count - 1));
  EXPECT_EQ((std::vector<std::string>{"99999:1 warning [ignored-lines] a line without a double "
                                      "quote at its start ends the comments: the reader ignores "
                                      "this line and the 1 after it"}),
            problem_texts(report));
}
