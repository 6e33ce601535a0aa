#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/text_stream.h"

namespace {

// Every read of the session that is in place, until the input ends: the text, or the name of
// the result that stands in for it.
std::vector<std::string> read_all(int size = TEXT_LINE_SIZE) {
  std::vector<std::string> reads;
  for (;;) {
    char line[TEXT_LINE_SIZE];
    bool continued = false;
    const int length = console_read_line(line, size, continued);
    if (length == CONSOLE_INPUT_ENDED) break;
    reads.push_back(length == CONSOLE_INPUT_UTF16 ? "utf-16"
                                                  : (continued ? "+" : "") + std::string(line));
  }
  return reads;
}

}  // namespace

// Answers held in memory are read line by line in pieces of the line buffer, the rest of a cut
// line marked as continued, and nothing of them is lost past the stream's own buffer.
TEST(ConsoleSession, ReadsAnswersFromMemoryInPieces) {
  using reads = std::vector<std::string>;
  const std::string s150(150, 'x');
  std::string typed = "1\r\n" + s150 + "\n\nlast";
  console_session session(console_source_bytes(typed), console_sink_discard());
  EXPECT_EQ((reads{"1", std::string(99, 'x'), "+" + std::string(51, 'x'), "", "last"}), read_all());
  EXPECT_EQ(6, session.reads);  // the one that found the end included

  std::string many;
  for (int k = 0; k < 20000; ++k) many += std::to_string(k) + "\n";  // about 110 KiB
  ASSERT_GT(many.size(), sizeof(text_stream::buf));
  console_session large(console_source_bytes(many), console_sink_discard());
  const reads got = read_all();
  ASSERT_EQ(20000u, got.size());
  EXPECT_EQ("0", got.front());
  EXPECT_EQ("19999", got.back());
}

// The byte order mark test is made at the first read of each session's own input: a session
// refused as UTF-16 leaves the next one untouched, and the refusal stays with its session.
TEST(ConsoleSession, ChecksTheStartOfEachSessionsInput) {
  using reads = std::vector<std::string>;
  const std::string utf16(
      "\xFF\xFE"
      "1\0\n\0",
      6);
  const std::string marked =
      "\xEF\xBB\xBF"
      "2\n";
  console_session refused(console_source_bytes(utf16), console_sink_discard());
  EXPECT_EQ((reads{"utf-16"}), read_all());
  EXPECT_TRUE(console_input_is_utf16());
  {
    console_session plain(console_source_bytes(marked), console_sink_discard());
    EXPECT_FALSE(console_input_is_utf16());
    EXPECT_EQ((reads{"2"}), read_all());
    EXPECT_FALSE(console_input_is_utf16());
  }
  EXPECT_TRUE(console_input_is_utf16());
  EXPECT_EQ((reads{}), read_all());  // nothing more is read from the refused input
  {
    console_session again(console_source_bytes(marked), console_sink_discard());
    EXPECT_EQ((reads{"2"}), read_all());  // a new session over the same bytes finds the mark again
  }
}

// What the program prints goes to the sink of the session in place, and the session that was in
// place before a face's own is back, reads and input where they stood, when that one ends.
TEST(ConsoleSession, PutsBackThePreviousSession) {
  const std::string outer_typed = "outer 1\nouter 2\n";
  std::string outer_printed;
  console_session outer(console_source_bytes(outer_typed), console_sink_string(outer_printed));
  char line[TEXT_LINE_SIZE];
  bool continued = false;
  console_print("Question %d? ", 1);
  ASSERT_EQ(7, console_read_line(line, sizeof line, continued));
  EXPECT_STREQ("outer 1", line);
  {
    const std::string inner_typed = "inner\n";
    std::string inner_printed;
    console_session inner(console_source_bytes(inner_typed), console_sink_string(inner_printed));
    console_print("inside\n");
    ASSERT_EQ(5, console_read_line(line, sizeof line, continued));
    EXPECT_STREQ("inner", line);
    EXPECT_EQ(CONSOLE_INPUT_ENDED, console_read_line(line, sizeof line, continued));
    EXPECT_EQ("inside\n", inner_printed);
    EXPECT_EQ(2, inner.reads);
  }
  console_print("Question 2? ");
  ASSERT_EQ(7, console_read_line(line, sizeof line, continued));
  EXPECT_STREQ("outer 2", line);
  EXPECT_EQ(2, outer.reads);
  EXPECT_EQ("Question 1? Question 2? ", outer_printed);
}

// A message longer than the formatting buffer (an argument as typed may be any length) reaches
// the sink whole, and bytes are written exactly as given, zero bytes included.
TEST(ConsoleSession, WritesWhateverTheLength) {
  std::string printed;
  console_session session(console_source_bytes("", 0), console_sink_string(printed));
  const std::string name(3000, 'n');
  console_print("Error: file name too long: %s\n", name.c_str());
  EXPECT_EQ("Error: file name too long: " + name + "\n", printed);
  printed.clear();
  console_write("a\0b", 3);
  console_print("100%");  // text as it stands is not a pattern
  EXPECT_EQ(std::string("a\0b100%", 7), printed);
}
