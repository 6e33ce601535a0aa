/*
 * Tests the warnings for lines longer than the reader takes, and what such a line does to those
 * after it. The small cases go through read_only and then check_line_lengths, so the outcome shows
 * this check without the others that check_file brings. The large case writes a file to the
 * scratch directory and runs check_file on it, which must reach the same warning close to the end
 * of 100,000 lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/file_check.h"
#include "check/line_lengths.h"
#include "check_support.h"
#include "test_support.h"

namespace {
// A comment line of `length` characters, its double quote included.
std::string comment_of(size_t length) { return "\"" + std::string(length - 1, 'x'); }
}  // namespace

TEST(CheckLineLengths, SaysWhatALongLineDoes) {
  struct long_line {
    const char* why;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
  };
  std::vector<std::string> long_fixed = valid_lines();
  long_fixed[1] = std::string(150, 'n');
  std::vector<std::string> whole = valid_lines();
  // The length includes the double quote, so 99 here means 98 bytes of text, the one length at
  // which the line is taken whole but its line end is left over.
  whole[11] = comment_of(99);
  std::vector<std::string> whole_last = valid_lines();
  whole_last[12] = comment_of(99);
  std::vector<std::string> cut = valid_lines();
  cut[11] = comment_of(120);
  std::vector<std::string> two_comments = valid_lines();
  // The reader cuts after 99 bytes, exactly before the second double quote, so the rest is read as
  // a comment and the expected text names no lost lines.
  two_comments[11] = comment_of(99) + "\"rest";
  std::vector<std::string> behind = valid_lines();
  // The line "stray" has no double quote and ends the comments, so the 150 bytes after it must
  // bring no warning.
  behind.insert(behind.end(), {"stray", std::string(150, 's')});
  const long_line cases[] = {
      {"a fixed line moves the later ones",
       long_fixed,
       {"2:99 warning [long-line] line 2 holds 150 bytes: the reader takes at most 98 in one "
        "line, reads the rest as the next line, and every later line moves down by one"}},
      {"a comment of 98 bytes ends the comments",
       whole,
       {"12:0 warning [long-comment] comment text of 98 bytes: the reader takes its line whole "
        "(99 bytes with the double quote), then reads its line end as an empty line, which ends "
        "the comments: the 1 comment line after it is lost"}},
      {"... but loses nothing as the last line", whole_last, {}},
      {"a longer comment is cut",
       cut,
       {"12:0 warning [long-comment] comment text longer than 98 bytes: the reader keeps the "
        "first 99 bytes of its line (the double quote and 98 of text), and the rest ends the "
        "comments: the 1 comment line after it is lost"}},
      {"a rest that begins with a double quote is a comment of its own",
       two_comments,
       {"12:0 warning [long-comment] comment text longer than 98 bytes: the reader keeps the "
        "first 99 bytes of its line (the double quote and 98 of text) and reads the rest, which "
        "begins with a double quote, as a comment of its own"}},
      {"lines behind the comments are never read", behind, {}},
  };
  for (const long_line& c : cases) {
    SCOPED_TRACE(c.why);
    // The reading has to come first, as check_line_lengths works on the report it returns and adds
    // its problems there.
    file_report report = read_only(file_of(c.lines));
    check_line_lengths(report);
    EXPECT_EQ(c.expected, problem_texts(report));
  }
}

using CheckLineLengthsLarge = ScratchDirTest;

// 100,000 lines: a long comment near the end is found, with the comments it loses.
TEST_F(CheckLineLengthsLarge, FindsALongCommentAtTheEndOfAHundredThousandLines) {
  std::vector<std::string> lines = comment_lines(100000);
  lines[99998 - 1] = comment_of(99);
  write_file("BIG.KEM", file_of(lines));
  const file_report report = check_file("BIG.KEM");
  ASSERT_TRUE(report.accepted);
  EXPECT_EQ(99998 - KEM_FIXED_LINES, report.comment_count);
  EXPECT_EQ(std::string(98, 'x'), comment_text(report, report.comment_count - 1));
  EXPECT_EQ((std::vector<std::string>{
                "99998:0 warning [long-comment] comment text of 98 bytes: the reader takes its "
                "line whole (99 bytes with the double quote), then reads its line end as an empty "
                "line, which ends the comments: the 2 comment lines after it are lost"}),
            problem_texts(report));
}
