#include <gtest/gtest.h>

#include <string>

#include "file/kem_values.h"

TEST(KemValues, ReadTheNumbersAsTheReaderReadsThem) {
  struct piece {
    const char* text;
    int values;        // count_values
    size_t after_two;  // after_values(text, 2)
  };
  const piece cases[] = {
      {"", 0, 0},
      {"0 4 4 1 3 1254 0", 7, 3},
      {"  +1\t-2 x 3", 2, 7},  // signs and tabs, then a word that ends the numbers
      {"12O4 0", 1, 6},        // the letter O ends the first number: fewer than two
      {"7", 1, 1},
  };
  for (const piece& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.values, count_values(c.text));
    EXPECT_EQ(c.after_two, after_values(c.text, 2));
  }
  EXPECT_EQ(0u, after_values("0 4", 0));
}

// A piece is what the reader takes of a line at once: no more than 99 characters are read.
TEST(KemValues, ReadNoFurtherThanOnePiece) {
  std::string text;
  while (text.size() < 98) text += "1 ";
  text += " 23";  // the 99th character is a blank: "23" is in the next piece
  EXPECT_EQ(49, count_values(text));
  EXPECT_EQ(text.size(), after_values(text, 50));
}
