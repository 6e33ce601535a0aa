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

// One slip in a one-sided file, the commonest kind: the reader's refusal stays the only error, a
// note names the slip, and nothing else is said of lines the slip only moved.
TEST(CheckRecovery, NamesTheOneSlipThatExplainsARefusal) {
  std::vector<std::string> one_sided = valid_lines();
  one_sided[6] = one_sided[8] = one_sided[10] = "*";
  struct slip_case {
    const char* why;
    std::vector<std::string> lines;
    std::vector<std::string> added;
  };
  std::vector<std::string> deleted = one_sided;
  deleted.erase(deleted.begin() + 7);  // side A's buffer line
  std::vector<std::string> star_emptied = one_sided;
  star_emptied[6] = "";
  std::vector<std::string> buffer_broken = one_sided;
  buffer_broken[7] = "2 0 0 0 0 3 8 3";
  buffer_broken.insert(buffer_broken.begin() + 8, "0 2 3 11 11 9 9 ");
  std::vector<std::string> parameters_broken = one_sided;
  parameters_broken[9] = "0 4 4";
  parameters_broken.insert(parameters_broken.begin() + 10, "1 3 1254 0");
  std::vector<std::string> run_together = one_sided;
  run_together[7] += "*";
  run_together.erase(run_together.begin() + 8);
  const slip_case cases[] = {
      {"side A's buffer line deleted",
       deleted,
       {"8:0 note [line-missing-above] side A's buffer line seems to be missing: line 8 reads as "
        "side B's buffer line"}},
      {"the * of side B's identifier line emptied: the file as it stands, one-sided",
       star_emptied,
       {}},
      {"a buffer line broken in two",
       buffer_broken,
       {"8:0 note [line-broken] lines 8 and 9 together hold the 15 values of side A's buffer line: "
        "one line broken in two?"}},
      {"a parameter line broken in two",
       parameters_broken,
       {"10:0 note [line-broken] lines 10 and 11 together hold the 7 figures of side A's "
        "parameter line: one line broken in two?"}},
      {"side A's and side B's buffer lines run together: the refusal two lines later",
       run_together,
       {"8:0 note [lines-run-together] line 8 holds two lines run together: side A's buffer "
        "line, and from column 33 side B's buffer line"}},
  };
  for (const slip_case& c : cases) {
    SCOPED_TRACE(c.why);
    file_report report = read_only(file_of(c.lines));
    ASSERT_FALSE(report.accepted);
    check_after_refusal(report);
    EXPECT_EQ(c.added, problem_texts(report));
  }
}

// What the file says under the slip is told at the file's own lines and columns: here the second
// half of a broken line, and a line before the refused one as it reads; in line order.
TEST(CheckRecovery, TellsTheWarningsOfTheMendedFileAtTheFilesLines) {
  std::vector<std::string> lines = valid_lines();
  lines[4] = "FLEXIBLE now";
  lines[9] = "0 4 4 1";
  lines.insert(lines.begin() + 10, "3 1254 0 more");
  lines[11] = "0 5 0 9 3 1254 0";
  const file_report report = check_bytes(file_of(lines));
  EXPECT_EQ((std::vector<std::string>{
                "5:10 warning [ignored-text] the reader ignores \"now\" behind the firmware word",
                "10:0 error [too-few-values] side A's parameter line holds 4 values where 7 are "
                "expected (the firmware revision, or a figure before it, is missing)",
                "10:0 note [line-broken] lines 10 and 11 together hold the 7 figures of side A's "
                "parameter line: one line broken in two?",
                "11:10 warning [ignored-text] the reader ignores \"more\" behind the seven figures "
                "of the parameter line",
                "12:7 warning [unknown-code] side B: medium code 9 is none of the codes 0 to 6",
            }),
            problem_texts(report));
}
