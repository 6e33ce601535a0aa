/*
 * Tests the entry of comment lines at the console and the chain of text blocks it builds.
 * enter_comments feeds the typed text, checks the prompt, copies the chain into strings and then
 * frees it, so the tests compare plain vectors and hold no blocks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/comment_entry.h"
#include "platform/heap.h"
#include "test_support.h"

namespace {

struct entry_result {
  int sts;
  std::vector<std::string> lines;
};

entry_result enter_comments(const std::string& typed) {
  console_feed console(typed);
  text_block* chain = reinterpret_cast<text_block*>(1);  // the entry always starts afresh
  int sts = get_new_kem_comment(&chain);
  EXPECT_EQ("Enter comment lines. A blank line terminates.\n", console.printed);
  entry_result result = {sts, {}};
  for (const text_block* b = chain; b != nullptr; b = b->next_p) result.lines.push_back(b->text);
  // The caller owns the chain even when the entry failed, since the blocks made before the failure
  // are still in it.
  free_text_chain(chain);
  return result;
}

}  // namespace

TEST(CommentEntry, ChainsLinesUntilAnEmptyLineOrTheEnd) {
  using lines = std::vector<std::string>;
  std::string s97(97, 'a'), s98(98, 'b'), s100(100, 'c'), s198(198, 'd');
  struct entry {
    const char* why;
    std::string typed;
    lines expected;
  };
  // A block takes at most 97 characters of a long line: 198 give 97 + 97 + 4. 194 are exactly two
  // pieces and leave no empty third one; it is the blank line after them that ends the entry, so
  // "lost" is not taken.
  const entry cases[] = {
      {"empty first line", "\nlater\n", {}},
      {"end of input at once", "", {}},
      {"lines in order", "one\ntwo\n\nafter\n", {"one", "two"}},
      {"last line without line end", "one\ntwo", {"one", "two"}},
      {"blanks are a line", "   \n\t\n\n", {"   ", "\t"}},
      {"CR LF typed", "one\r\n\r\n", {"one"}},
      {"97 characters are one line and do not end the entry", s97 + "\nnext\n\n", {s97, "next"}},
      {"98 characters are split", s98 + "\nnext\n\n", {std::string(97, 'b'), "b", "next"}},
      {"100 characters are split", s100 + "\n\n", {std::string(97, 'c'), "ccc"}},
      {"198 characters are three lines",
       s198 + "\nx\n\n",
       {std::string(97, 'd'), std::string(97, 'd'), "dddd", "x"}},
      {"194 characters end on a piece boundary",
       std::string(194, 'e') + "\n\nlost\n",
       {std::string(97, 'e'), std::string(97, 'e')}},
      {"Ctrl-Z ends the input", "one\n\x1Atwo\n", {"one"}},
  };
  for (const entry& c : cases) {
    SCOPED_TRACE(c.why);
    entry_result result = enter_comments(c.typed);
    EXPECT_EQ(0, result.sts);
    EXPECT_EQ(c.expected, result.lines);
  }
}

TEST(CommentEntry, KeepsTheLinesBeforeAFailedAllocation) {
  // Two allocations succeed and the third fails. With one block for a line, "three" is the line
  // that is lost, and "four" is not entered either.
  heap_fail_after(2);
  entry_result result = enter_comments("one\ntwo\nthree\nfour\n\n");
  // The setting outlasts the call, so it is put back before other tests allocate.
  heap_fail_after(-1);
  EXPECT_EQ(1, result.sts);
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), result.lines);
}
