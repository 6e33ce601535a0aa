// The fixes as they reach a file: applied to its own bytes, line ends and all, and shown as the
// unified diff patch takes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "check/fixes.h"
#include "check_support.h"

namespace {

std::string lines_of(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

TEST(Fixes, ApplyToTheBytesAndKeepEachLinesOwnEnd) {
  // Side A's identifier with text behind it, in a file whose lines end in LF, CR LF or nothing.
  for (const char* end : {"\r\n", "\n"}) {
    std::vector<std::string> lines = valid_lines();
    lines[5] += "  junk";
    std::string bytes = lines_of(lines, end);
    bytes.pop_back();  // the last line ends without its line feed (and with a CR for CR LF)
    const file_report report = check_bytes(bytes);
    std::vector<const check_problem*> applied;
    const std::string fixed = apply_fixes(bytes, report, false, applied);
    std::string expected = lines_of(valid_lines(), end);
    expected.pop_back();
    EXPECT_EQ(fixed, expected) << end;
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_STREQ(applied[0]->code, "ignored-text");
  }
}

TEST(Fixes, LeaveALineThatIsNotAsTheCheckReadIt) {
  // The reader drops a CR inside a line, so its columns are not the bytes': the line stays.
  std::vector<std::string> lines = valid_lines();
  lines[5] = "80:00:01:01:01:21:01:01 \rjunk";
  const std::string bytes = file_of(lines);
  const file_report report = check_bytes(bytes);
  ASSERT_FALSE(fixes_to_apply(report, false).empty());
  std::vector<const check_problem*> applied;
  EXPECT_EQ(apply_fixes(bytes, report, false, applied), bytes);
  EXPECT_TRUE(applied.empty());
  // Under --severity=error a warning's fix is not shown, so not applied.
  EXPECT_TRUE(fixes_to_apply(report, true).empty());
}

TEST(Fixes, DiffAsDiffWritesIt) {
  std::vector<std::string> before;
  for (int n = 1; n <= 20; ++n) before.push_back("line " + std::to_string(n));
  std::vector<std::string> after = before;
  after[1] = "two";  // a hunk at the start, with the context it has
  after[9] = "ten";  // ten and twelve share a hunk: within six lines
  after[11] = "twelve";
  const std::string old_text = lines_of(before, "\n");
  std::string new_text = lines_of(after, "\n");
  EXPECT_EQ(unified_diff("T.KEM", old_text, new_text),
            "--- T.KEM\n+++ T.KEM\n"
            "@@ -1,5 +1,5 @@\n line 1\n-line 2\n+two\n line 3\n line 4\n line 5\n"
            "@@ -7,9 +7,9 @@\n line 7\n line 8\n line 9\n-line 10\n+ten\n line 11\n-line 12\n"
            "+twelve\n line 13\n line 14\n line 15\n");
  EXPECT_EQ(unified_diff("T.KEM", old_text, old_text), "");
  // The last line without a line end is marked, as patch wants it.
  EXPECT_EQ(unified_diff("T.KEM", "a\nb", "a\nc"),
            "--- T.KEM\n+++ T.KEM\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n"
            "\\ No newline at end of file\n");
}

TEST(Fixes, UndoASlipOverWholeLinesWithTheFilesLineEnds) {
  // Side A's buffer line repeated: the note's fix deletes the repeat, whatever the file's line
  // ends, and the diff takes the line out with its context.
  for (const char* end : {"\r\n", "\n"}) {
    std::vector<std::string> lines = valid_lines();
    lines.insert(lines.begin() + 8, lines[7]);
    const std::string bytes = lines_of(lines, end);
    const file_report report = check_bytes(bytes);
    ASSERT_EQ(report.problems.size(), 1u) << end;
    const check_problem& note = report.problems[0];
    EXPECT_TRUE(note.note && note.slip);
    EXPECT_STREQ(note.code, "line-too-many");
    EXPECT_EQ(note.fix.first, 8);
    EXPECT_EQ(note.fix.lines, 2);
    EXPECT_EQ(note.fix.what, "delete the repeated line 9");
    std::vector<const check_problem*> applied;
    const std::string fixed = apply_fixes(bytes, report, false, applied);
    EXPECT_EQ(fixed, lines_of(valid_lines(), end));
    EXPECT_EQ(applied.size(), 1u);
    // Of three lines alike, diff -u takes out the last.
    const auto shown = [&lines, end](char mark, int n) {
      return mark + lines[static_cast<size_t>(n - 1)] + end;
    };
    EXPECT_EQ(unified_diff("T.KEM", bytes, fixed),
              "--- T.KEM\n+++ T.KEM\n@@ -7,7 +7,6 @@\n" + shown(' ', 7) + shown(' ', 8) +
                  shown(' ', 9) + shown('-', 10) + shown(' ', 11) + shown(' ', 12) +
                  shown(' ', 13));
  }
}

TEST(Fixes, OfferNoFixWhoseFileStillHoldsItsProblemOrANewOne) {
  // Text behind side A's parameters: the fix that takes it away is kept; one that puts other
  // text in its place, or makes the line hold too few figures, mends nothing and goes.
  std::vector<std::string> lines = valid_lines();
  lines[9] += " 7";
  for (const char* replacement : {"", " 8", "\t9", "x"}) {
    file_report report = check_bytes(file_of(lines));
    ASSERT_EQ(report.problems.size(), 1u);
    ASSERT_STREQ(report.problems[0].code, "ignored-text");
    ASSERT_GT(report.problems[0].fix.column, 0);
    report.problems[0].fix.replacement = replacement;
    keep_fixes_that_mend(report);
    EXPECT_EQ(report.problems[0].fix.column > 0, strlen(replacement) == 0) << replacement;
  }
}

}  // namespace
