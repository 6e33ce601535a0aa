#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "check/recovery.h"
#include "check_support.h"

// What the recovery adds behind the refused line (the refusal itself is the verdict's): the other
// slips of a hand edit, and a note where a refused line has the form of another fixed line.
TEST(CheckRecovery, FindsWhatAHandEditDidBehindTheRefusedLine) {
  struct edit {
    const char* why;
    std::vector<std::string> lines;
    std::vector<std::string> added;
  };
  std::vector<std::string> deleted = valid_lines();
  deleted.erase(deleted.begin() + 7);  // side A's buffer line
  std::vector<std::string> swapped = valid_lines();
  std::swap(swapped[7], swapped[9]);  // side A's buffer and parameter lines
  std::vector<std::string> comment_early = valid_lines();
  comment_early.erase(comment_early.begin() + 9);  // side A's parameter line
  std::vector<std::string> three_slips = valid_lines();
  three_slips[4] = "FLEXIBEL";
  three_slips[8] = "2 0 0 0 0 3 8 3 0 2 3 11 11 9";
  three_slips[9] = "0 4 4 l 3 1254 0";
  std::vector<std::string> cut = valid_lines();
  cut.resize(6);
  const edit cases[] = {
      {"three slips: each is reported",
       three_slips,
       {"9:0 error [too-few-values] side B's buffer line holds 14 values where 15 are expected",
        "10:7 error [not-a-number] side A's parameter line: \"l\" is not a number, where value 4 "
        "(medium code) is expected"}},
      {"a line deleted",
       deleted,
       {"9:0 note [line-missing-above] line 9 holds 7 values, like side A's parameter line: is a "
        "line missing above it?"}},
      {"two lines swapped: the second is taken as the first's",
       swapped,
       {"8:0 note [lines-swapped] line 8 holds 7 values, like side A's parameter line: swapped "
        "with line 10?"}},
      {"the comments begin early: side B's figures would be off as side A's",
       comment_early,
       {"10:0 note [line-missing-above] side A's parameter line seems to be missing: line 10 "
        "reads as side B's parameter line"}},
      {"a file cut short: nothing to read behind it", cut, {}},
  };
  for (const edit& c : cases) {
    SCOPED_TRACE(c.why);
    file_report report = read_only(file_of(c.lines));
    ASSERT_FALSE(report.accepted);
    check_after_refusal(report);
    EXPECT_EQ(c.added, problem_texts(report));
  }
}

// With every line in its place, the sides are looked at as if the refused line had been right,
// and the text it holds is left to its error.
TEST(CheckRecovery, ChecksTheSidesAsIfTheRefusedLineHadBeenRight) {
  file_report report =
      read_only(file_with({{8, "2 0 0 0 0 3 8 3 0 2 3 11 11 9 x"}, {10, "0 9 4 1 3 1254 0 more"}}));
  ASSERT_FALSE(report.accepted);
  const kem_info as_read = report.info;
  check_after_refusal(report);
  EXPECT_EQ((std::vector<std::string>{
                "10:3 warning [unknown-code] side A: clock code 9 is none of the codes 1 to 5",
                "10:18 warning [ignored-text] the reader ignores \"more\" behind the seven figures "
                "of the parameter line",
            }),
            problem_texts(report));
  EXPECT_EQ('A', report.problems[0].side);
  EXPECT_EQ(0, memcmp(as_read.side_info, report.info.side_info, sizeof as_read.side_info))
      << "the report keeps what the reader took";
}

// A refused line that a long line before it moved is the long line's warning's to explain.
TEST(CheckRecovery, LeavesALongFixedLineToItsWarning) {
  file_report report = read_only(file_with({{3, std::string(120, 't')}}));
  ASSERT_FALSE(report.accepted);
  check_after_refusal(report);
  EXPECT_TRUE(report.problems.empty()) << problem_texts(report)[0];
}
