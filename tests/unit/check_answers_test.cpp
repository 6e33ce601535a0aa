#include "answers/answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/file_check.h"
#include "check_support.h"
#include "test_support.h"

namespace {

class Answers : public ScratchDirTest {};

// The fixed lines of a two-sided file kemcheck finds nothing in.
std::string fixed_lines() {
  std::vector<std::string> lines = valid_lines();
  lines.resize(11);
  return file_of(lines);
}

std::string comments(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) text += "\"comment " + std::to_string(k) + "\r\n";
  return text;
}

}  // namespace

// A hundred thousand comments are compared with what kemforge writes, to the last one, and no
// file is made on the way.
TEST_F(Answers, ComparesAHundredThousandCommentsInMemory) {
  write_file("T.KEM", fixed_lines() + comments(100000));
  const size_t entries = entries_in_current_dir();
  const answers_result result = find_answers(check_file("T.KEM"));
  ASSERT_TRUE(result.found) << (result.reasons.empty() ? "" : result.reasons[0]);
  const std::string end = "comment 99999\ncomment 100000\n\n";
  ASSERT_GT(result.answers.size(), end.size());
  EXPECT_EQ(end, result.answers.substr(result.answers.size() - end.size()));
  EXPECT_EQ(entries, entries_in_current_dir());

  // The last comment is one the comment entry cannot give: found there, by its line.
  write_file("T.KEM", fixed_lines() + comments(99999) + "\"\r\n");
  const answers_result last = find_answers(check_file("T.KEM"));
  EXPECT_FALSE(last.found);
  ASSERT_EQ(1u, last.reasons.size());
  EXPECT_EQ(
      "line 100011 (the comment \"\") cannot be typed at the comment entry as it stands: an empty "
      "line ends the entry",
      last.reasons[0]);
}
