#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/file_check.h"
#include "check_support.h"
#include "test_support.h"

// The rooms' problems in line order; at one line the warning that explains an error before it,
// and the note that guesses at its cause after it.
TEST(CheckFile, PutsTheProblemsInLineOrder) {
  std::vector<std::string> lines = valid_lines();
  lines[7] = std::string(110, '1');
  const file_report report = check_bytes(file_of(lines));
  std::vector<std::string> severities;
  for (const check_problem& p : report.problems)
    severities.push_back(std::to_string(p.line) + " " + severity_word(p));
  EXPECT_EQ((std::vector<std::string>{"8 warning", "8 error"}), severities);

  std::vector<std::string> swapped = valid_lines();
  std::swap(swapped[7], swapped[9]);
  swapped[4] = "FLEXIBLE x";
  const file_report notes = check_bytes(file_of(swapped));
  severities.clear();
  for (const check_problem& p : notes.problems)
    severities.push_back(std::to_string(p.line) + " " + severity_word(p));
  EXPECT_EQ((std::vector<std::string>{"5 warning", "8 error", "8 note"}), severities)
      << "the lines before the refused one are read as they stand, those behind a swap as if "
         "swapped back";
}

TEST(CheckFile, ReportsAFileThatCannotBeRead) {
  const file_report too_long = check_file(std::string(5000, 'n').c_str());
  ASSERT_EQ(1u, too_long.problems.size());
  EXPECT_STREQ("name-too-long", too_long.problems[0].code);
  EXPECT_TRUE(has_errors(too_long));
}

using CheckFileOnDisk = ScratchDirTest;

TEST_F(CheckFileOnDisk, FindsTheFileByItsNameWithKemAdded) {
  write_file("LAB.KEM", file_of(valid_lines()));
  const file_report report = check_file("lab");
  EXPECT_TRUE(report.accepted);
  EXPECT_FALSE(has_errors(report));
  EXPECT_FALSE(has_warnings(report));
  EXPECT_EQ(2, report.comment_count);
  EXPECT_EQ("second comment", comment_text(report, 1));

  const file_report missing = check_file("none");
  EXPECT_EQ("none.KEM", missing.name);
  ASSERT_EQ(1u, missing.problems.size());
  EXPECT_STREQ("cannot-open", missing.problems[0].code);
}
