// The slips of a hand edit at their interface: the valid two-sided file with one slip made in
// it, the line the reader refuses, and among the slips found there one that gives the file back
// as it was, its note at the slip's line.

#include "check/slips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check_support.h"

namespace {

using lines_t = std::vector<std::string>;

lines_t deleted(int n) {
  lines_t lines = valid_lines();
  lines.erase(lines.begin() + (n - 1));
  return lines;
}

lines_t repeated(int n) {
  lines_t lines = valid_lines();
  lines.insert(lines.begin() + (n - 1), lines[static_cast<size_t>(n - 1)]);
  return lines;
}

// Lines n and n + 1 exchanged.
lines_t swapped(int n) {
  lines_t lines = valid_lines();
  std::swap(lines[static_cast<size_t>(n - 1)], lines[static_cast<size_t>(n)]);
  return lines;
}

// Line n broken in two after its first `at` bytes.
lines_t broken(int n, size_t at) {
  lines_t lines = valid_lines();
  const std::string whole = lines[static_cast<size_t>(n - 1)];
  lines[static_cast<size_t>(n - 1)] = whole.substr(0, at);
  lines.insert(lines.begin() + n, whole.substr(at));
  return lines;
}

// Lines n and n + 1 run together.
lines_t joined(int n) {
  lines_t lines = valid_lines();
  lines[static_cast<size_t>(n - 1)] += lines[static_cast<size_t>(n)];
  lines.erase(lines.begin() + n);
  return lines;
}

struct slip_case {
  const char* why;
  lines_t lines;
  int refused;  // the file line the reader refuses
  // Where a slip that mends the file may be noted: of two equal lines, either is the one too many.
  std::vector<int> note_lines;
};

// A slip whose mended lines are the valid file's, but for lines put in where one was missing
// (the check cannot know what they held).
bool gives_back_the_valid_file(const slip& s) {
  const lines_t valid = valid_lines();
  if (s.lines.size() != valid.size()) return false;
  for (size_t k = 0; k < valid.size(); ++k)
    if (s.lines[k].line != 0 && s.lines[k].text != valid[k]) return false;
  return true;
}

}  // namespace

TEST(Slips, FindTheSlipThatGivesTheFileBack) {
  const slip_case cases[] = {
      {"side A's identifier line deleted", deleted(6), 7, {6}},
      {"the firmware line broken in two", broken(5, 4), 5, {5}},
      {"the two buffer lines run together", joined(8), 8, {8}},
      {"the parameter line of side A swapped with side B's buffer line", swapped(9), 9, {9}},
      {"side B's identifier line repeated", repeated(7), 8, {7, 8}},
  };
  for (const slip_case& c : cases) {
    SCOPED_TRACE(c.why);
    const file_report report = read_only(file_of(c.lines));
    const std::vector<slip> found = slips_at(report.map, c.refused);
    int mending = 0;
    for (const slip& s : found) {
      if (!gives_back_the_valid_file(s)) continue;
      ++mending;
      EXPECT_NE(c.note_lines.end(),
                std::find(c.note_lines.begin(), c.note_lines.end(), s.note.line))
          << s.note.line << ": " << s.note.message;
      EXPECT_TRUE(s.note.note) << s.note.message;
    }
    EXPECT_GE(mending, 1) << found.size() << " slips, none gives the file back";
  }
}

// The single mends, each named by the file's lines it takes: each undoes the slip it names.
TEST(Slips, SingleMendsUndoTheirSlip) {
  const file_report swapped_file = read_only(file_of(swapped(9)));
  EXPECT_TRUE(gives_back_the_valid_file(with_lines_swapped(swapped_file.map, 9, 10)));

  const file_report repeated_file = read_only(file_of(repeated(7)));
  EXPECT_TRUE(gives_back_the_valid_file(without_line(repeated_file.map, 8)));

  const file_report deleted_file = read_only(file_of(deleted(6)));
  bool any = false;
  for (const slip& s : missing_before(deleted_file.map, 6))
    any = any || gives_back_the_valid_file(s);
  EXPECT_TRUE(any);
}

// The file as it stands is the file's own lines, whatever is taken for the refused line.
TEST(Slips, TakeTheFileAsItStandsLineForLine) {
  const lines_t lines = joined(8);
  const file_report report = read_only(file_of(lines));
  const std::vector<slip> standing = as_it_stands(report.map, 8);
  ASSERT_FALSE(standing.empty());
  for (const slip& s : standing) {
    ASSERT_EQ(lines.size(), s.lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(static_cast<int>(k + 1), s.lines[k].line);
      if (k + 1 != 8) {
        EXPECT_EQ(lines[k], s.lines[k].text);
      }
    }
  }
}

// Mended lines that hold the text of another kind of line where the reader takes any text.
TEST(Slips, CountTheLinesOfAnotherKindInTheFreeTextLines) {
  std::vector<mended_line> lines;
  for (const std::string& text : valid_lines()) lines.push_back({text, 0, 0, 0});
  EXPECT_EQ(0, misplaced_lines(lines));
  lines[1].text = "FLEXIBLE";                 // the notice line
  lines[3].text = "80:00:01:01:01:01:01:01";  // the empty line
  EXPECT_EQ(2, misplaced_lines(lines));
}
