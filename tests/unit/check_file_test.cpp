#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check/code_selection.h"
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

// In a line, problems come by column, the line as a whole first; a line too long for the reader
// comes before what it causes; a note stays behind its problem wherever that goes.
TEST(CheckFile, SortsTheProblemsOfALineByColumn) {
  auto problem = [](int line, int column, const char* code, bool error = false) {
    return check_problem{error, line, column, code, code};
  };
  check_problem note = problem(8, 0, "the-note");
  note.note = true;
  std::vector<check_problem> problems = {problem(10, 9, "ten-nine"),
                                         problem(10, 1, "ten-one"),
                                         problem(8, 99, "eight-error", true),
                                         note,
                                         problem(8, 99, "long-line"),
                                         problem(10, 0, "ten-whole"),
                                         problem(6, 19, "six")};
  sort_problems(problems);
  std::vector<std::string> order;
  for (const check_problem& p : problems) order.push_back(p.code);
  EXPECT_EQ((std::vector<std::string>{"six", "long-line", "eight-error", "the-note", "ten-whole",
                                      "ten-one", "ten-nine"}),
            order);
}

// A slip's note stands for the warnings of a file the reader takes: it counts as a warning, is
// not shown with errors only, and where a selection leaves it out the warnings come back,
// without the fixes a slip explains better.
TEST(CheckFile, GivesBackTheWarningsOfASlipsNoteLeftOut) {
  std::vector<std::string> lines = valid_lines();
  lines.insert(lines.begin() + 8, lines[7]);
  file_report report = check_bytes(file_of(lines));
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_TRUE(report.problems[0].slip);
  EXPECT_TRUE(has_warnings(report));
  EXPECT_FALSE(is_shown(report.problems[0], true));
  ASSERT_FALSE(report.explained.empty());
  leave_out_codes(report, {{"line-too-many", "unknown-code"}, {}, false});
  std::vector<std::string> codes;
  for (const check_problem& p : report.problems) {
    codes.push_back(p.code);
    EXPECT_EQ(p.fix.column, 0) << p.code;
  }
  EXPECT_EQ((std::vector<std::string>{"processor-model", "firmware-revision", "ignored-text",
                                      "rate-not-offered", "ignored-lines"}),
            codes);
}

TEST(CheckFile, ReportsAFileThatCannotBeRead) {
  // Longer than any path the system takes.
  const file_report too_long = check_file(std::string(5000, 'n').c_str());
  ASSERT_EQ(1u, too_long.problems.size());
  EXPECT_STREQ("cannot-open", too_long.problems[0].code);
  EXPECT_TRUE(has_errors(too_long));
}

using CheckFileOnDisk = ScratchDirTest;

TEST_F(CheckFileOnDisk, ReadsAFileByAnyPathTheSystemTakes) {
  // kemforge's arguments hold at most 79 characters; kemcheck reads a file wherever it lies.
  const std::string folder = "a-folder-of-a-cloud-drive-with-a-long-name-as-such-folders-have";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  for (const std::string& name : {folder + "/backbone-router-between-building-4-and-the-lab",
                                  folder + "/" + std::string(200, 'n') + ".kem"}) {
    SCOPED_TRACE(name);
    write_file(name.find('.') == std::string::npos ? name + ".KEM" : name, file_of(valid_lines()));
    const file_report report = check_file(name.c_str());
    EXPECT_TRUE(report.accepted);
    EXPECT_FALSE(has_errors(report));
  }
}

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
