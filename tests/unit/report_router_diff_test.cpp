#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/file_check.h"
#include "check_support.h"
#include "report/router_diff.h"

namespace {

std::vector<std::string> change_lines(const std::string& before, const std::string& after) {
  // check_text: a fixture of check_bytes holds at most 64 KiB.
  const file_report a = check_text("OLD.KEM", before), b = check_text("NEW.KEM", after);
  std::vector<std::string> lines;
  for (const router_change& c : router_changes(a, b)) lines.push_back(c.line);
  return lines;
}

// The valid file's lines with its two comments replaced by these.
std::string with_comments(const std::vector<std::string>& comments) {
  std::vector<std::string> lines = valid_lines();
  lines.resize(11);
  for (const std::string& c : comments) lines.push_back("\"" + c);
  return file_of(lines);
}

}  // namespace

// The comments are matched as diff matches lines: a run of lines taken out and put in pairs its
// first lines as changed ones, each numbered in the file that holds it.
TEST(RouterDiff, MatchesCommentsAsDiffDoes) {
  struct pair_case {
    const char* why;
    std::vector<std::string> before, after, expected;
  };
  const pair_case cases[] = {
      {"the same", {"a", "b"}, {"a", "b"}, {}},
      {"one put in first", {"a", "b"}, {"new", "a", "b"}, {"comment line 1 added: \"new\""}},
      {"one taken out last", {"a", "b", "c"}, {"a", "b"}, {"comment line 3 removed: \"c\""}},
      {"two for one",
       {"a", "x", "c"},
       {"a", "y", "z", "c"},
       {"comment line 2 changed: \"x\" \xE2\x86\x92 \"y\"", "comment line 3 added: \"z\""}},
      {"moved down",
       {"m", "a", "b"},
       {"a", "b", "m"},
       {"comment line 1 removed: \"m\"", "comment line 3 added: \"m\""}},
      {"all of them", {"a"}, {}, {"comment line 1 removed: \"a\""}},
  };
  for (const pair_case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.expected, change_lines(with_comments(c.before), with_comments(c.after)));
  }
}

// A large file: 100,000 comments with one changed in the middle, and two files whose comments
// all differ (too many for the table of a shortest diff), each compared at once.
TEST(RouterDiff, ComparesManyComments) {
  std::vector<std::string> many;
  for (int k = 0; k < 100000; ++k) many.push_back("comment " + std::to_string(k));
  std::vector<std::string> changed = many;
  changed[50000] = "another";
  EXPECT_EQ(std::vector<std::string>{"comment line 50001 changed: \"comment 50000\" \xE2\x86\x92 "
                                     "\"another\""},
            change_lines(with_comments(many), with_comments(changed)));
  std::vector<std::string> other;
  for (int k = 0; k < 100000; ++k) other.push_back("other " + std::to_string(k));
  EXPECT_EQ(100000u, change_lines(with_comments(many), with_comments(other)).size());
}

// A refused file has no fields to list: nothing is compared with it.
TEST(RouterDiff, ListsNoFieldOfARefusedFile) {
  EXPECT_TRUE(router_fields(check_bytes(file_with({{5, "FLEX"}}))).empty());
  EXPECT_FALSE(router_fields(check_bytes(file_with({}))).empty());
}
