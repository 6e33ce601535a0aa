/*
 * Pins down, with tables of byte strings, how the length of a multi-byte UTF-8 character is told
 * and how a text is cut to a byte limit without splitting one.
 */
#include "model/utf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8, TellsWellFormedCharactersFromOtherBytes) {
  struct entry {
    const char* why;
    std::string text;
    // Zero covers ASCII as well as malformed or truncated bytes, so the result alone does not tell
    // them apart.
    size_t length;
  };
  const entry cases[] = {
      {"ASCII", "a", 0},
      {"two bytes", "\xC3\xA9", 2},
      {"three bytes", "\xE6\xBC\xA2", 3},
      {"the lowest three-byte form", "\xE0\xA0\x80", 3},
      {"four bytes", "\xF0\x9F\x98\x80", 4},
      {"the highest character", "\xF4\x8F\xBF\xBF", 4},
      {"a stray continuation byte", "\x80", 0},
      {"an overlong two-byte form", "\xC1\xBF", 0},
      {"an overlong three-byte form", "\xE0\x9F\xBF", 0},
      {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", 0},
      {"a surrogate", "\xED\xA0\x80", 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"no lead byte past F4", "\xF5\x80\x80\x80", 0},
      {"cut short", "\xE6\xBC", 0},
      {"an ASCII byte where a continuation belongs", "\xE6\xBCx", 0},
  };
  for (const entry& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.length, utf8_length(c.text, 0));
  }
}

TEST(Utf8, CutsBeforeACharacterThatStraddlesTheCut) {
  struct entry {
    const char* why;
    std::string text;
    // With a limit of 4 bytes, "abc\xC3\xA9" is cut at 3, since its last character takes bytes 3
    // and 4; malformed or incomplete bytes do not move the cut.
    size_t longest, cut;
  };
  // A hex escape takes in every hex digit after it, so a letter right behind one must lie outside
  // a to f, as x and z do.
  const entry cases[] = {
      {"short enough", "abc", 5, 3},
      {"ASCII", "abcdef", 4, 4},
      {"a letter across the cut", "abc\xC3\xA9", 4, 3},
      {"a letter before the cut", "ab\xC3\xA9x", 4, 4},
      {"a three-byte character two bytes before", "ab\xE6\xBC\xA2", 3, 2},
      {"a four-byte character three bytes before", "a\xF0\x9F\x98\x80", 2, 1},
      {"no character, cut as it stands", "abc\xE9\xE9", 4, 4},
      {"a character cut short at the end", "abc\xE6\xBC", 4, 4},
      {"a character as long as the cut", "\xE6\xBC\xA2z", 2, 0},
  };
  for (const entry& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.cut, utf8_cut(c.text, c.longest));
  }
}
