/*
 * Checks how typed comment lines become a chain of text blocks. enter_comments feeds the typed
 * text to get_new_kem_comment through a console_feed, copies the chain's texts and frees it, so
 * that the tests compare plain strings. An empty line or the end of the input ends the entry, and
 * a line of more than 97 bytes is split into several blocks, with no UTF-8 character torn apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/comment_entry.h"
#include "platform/heap.h"
#include "test_support.h"

namespace {

// sts is 0 for a complete entry and 1 when memory ran out; lines holds what was chained in either
// case.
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
  // Relies on the entry having replaced the start value, with null when no line was typed, and on
  // a null behind the last block even after a failure. The texts are copied because the chain is
  // freed next.
  for (const text_block* b = chain; b != nullptr; b = b->next_p) result.lines.push_back(b->text);
  free_text_chain(chain);
  return result;
}

}  // namespace

// A full piece with nothing behind it does not count as an empty line: after exactly 97 characters
// the entry goes on to "next", and 194 give two pieces without an empty third. 198 characters give
// 97 + 97 + 4.
TEST(CommentEntry, ChainsLinesUntilAnEmptyLineOrTheEnd) {
  using lines = std::vector<std::string>;
  std::string s97(97, 'a'), s98(98, 'b'), s100(100, 'c'), s198(198, 'd');
  struct entry {
    const char* why;
    std::string typed;
    lines expected;
  };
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

// A long line's pieces end where a UTF-8 character ends; bytes that are no well-formed character
// are cut at 97 as they stand.
TEST(CommentEntry, EndsLongLinePiecesWhereACharacterEnds) {
  using lines = std::vector<std::string>;
  const auto times = [](int count, const std::string& text) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
  };
  // The lengths put a character across byte 97. Behind 96 letters a two-byte character would fill
  // bytes 97 and 98, so the piece ends at 96 and the character opens the next one; behind 95 it
  // ends exactly at 97 and stays.
  const std::string a96(96, 'a'), a95(95, 'a'), a94(94, 'a');
  const std::string kanji = "\xE6\xBC\xA2", letter = "\xD0\xBB", euro = "\xE2\x82\xAC",
                    face = "\xF0\x9F\x98\x80";
  struct entry {
    const char* why;
    std::string typed;
    lines expected;
  };
  // A kanji has three bytes, so 32 of them (96 bytes) fit a piece and a 33rd would not: 300 give
  // nine pieces of 32 and one of 12.
  const entry cases[] = {
      {"a two-byte letter at the cut", a96 + letter + "rest", {a96, letter + "rest"}},
      {"a three-byte character at the cut", a95 + euro + "x", {a95, euro + "x"}},
      {"a three-byte character begun at the last byte", a96 + euro, {a96, euro}},
      {"a four-byte character at the cut", a94 + face + "!", {a94, face + "!"}},
      {"a letter that ends at the cut", a95 + letter + "x", {a95 + letter, "x"}},
      {"50 kanji", times(50, kanji), {times(32, kanji), times(18, kanji)}},
      {"49 Cyrillic letters", times(49, letter), {times(48, letter), letter}},
      {"300 kanji: every piece 32 kanji",
       times(300, kanji),
       {times(32, kanji), times(32, kanji), times(32, kanji), times(32, kanji), times(32, kanji),
        times(32, kanji), times(32, kanji), times(32, kanji), times(32, kanji), times(12, kanji)}},
      {"Latin-1 bytes at the cut", a96 + "\xE9\xE9\xE9", {a96 + "\xE9", "\xE9\xE9"}},
      {"a sequence cut short at the cut", a96 + "\xE2\x82x", {a96 + "\xE2", "\x82x"}},
      {"a sequence cut short by the line end", a96 + "\xE2\x82", {a96 + "\xE2", "\x82"}},
      {"an overlong form at the cut", a96 + "\xC0\xAF", {a96 + "\xC0", "\xAF"}},
      {"a surrogate at the cut", a95 + "\xED\xA0\x80", {a95 + "\xED\xA0", "\x80"}},
      {"beyond U+10FFFF at the cut", a94 + "\xF4\x90\x80\x80", {a94 + "\xF4\x90\x80", "\x80"}},
      {"97 bytes ending in a character stay one line", a95 + letter, {a95 + letter}},
  };
  for (const entry& c : cases) {
    SCOPED_TRACE(c.why);
    // The line "next" shows that the split leaves the following line whole, and "lost" that the
    // empty line still ends the entry.
    entry_result result = enter_comments(c.typed + "\nnext\n\nlost\n");
    EXPECT_EQ(0, result.sts);
    lines expected = c.expected;
    expected.push_back("next");
    EXPECT_EQ(expected, result.lines);
  }
}

TEST(CommentEntry, KeepsTheLinesBeforeAFailedAllocation) {
  // Two allocations succeed and the third fails. Each line takes one, so "three" is the line that
  // finds no memory.
  heap_fail_after(2);
  entry_result result = enter_comments("one\ntwo\nthree\nfour\n\n");
  // Lifts the limit at once, before the checks, since it would otherwise make allocations in later
  // tests fail.
  heap_fail_after(-1);
  EXPECT_EQ(1, result.sts);
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), result.lines);
}
