/*
 * Runs line reading, console input, number scanning, file replacement and device name checks
 * against small inputs with known results. The file tests put real files in the fixture's
 * directory, then compare contents and count directory entries, so a temporary file left behind
 * shows up. An output is opened, written through its stream and then ended by one commit or one
 * discard.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/device_names.h"
#include "platform/number_scan.h"
#include "platform/safe_output.h"
#include "platform/text_stream.h"
#include "test_support.h"

namespace {

// Every piece the stream yields for the bytes, read with the line buffer of the program.
std::vector<std::string> pieces_of(const std::string& bytes) {
  write_file("input.txt", bytes);
  text_stream in;
  // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so does not
  // compile in a function that returns one.
  EXPECT_EQ(0, text_stream_open(in, "input.txt"));
  std::vector<std::string> pieces;
  char line[TEXT_LINE_SIZE];
  while (text_stream_read_line(in, line, sizeof line) > 0) pieces.push_back(line);
  text_stream_close(in);
  return pieces;
}

using Platform = ScratchDirTest;

}  // namespace

TEST_F(Platform, TextStreamDropsCarriageReturnsAndStopsAtCtrlZ) {
  using pieces = std::vector<std::string>;
  EXPECT_EQ((pieces{"one\n", "two\n", "last"}), pieces_of("one\r\ntwo\nlast"));
  // Carriage returns go wherever they stand, not just before a newline. The literal is split after
  // \x1A because the a of "after" would otherwise be read as another hex digit.
  EXPECT_EQ((pieces{"abc\n", "d"}), pieces_of("a\rb\r\rc\r\nd\x1A"
                                              "after\n"));
  EXPECT_EQ((pieces{"\n", "\n"}), pieces_of("\r\n\n\x1A\n"));
  EXPECT_EQ((pieces{}), pieces_of("\x1A"
                                  "text"));
  EXPECT_EQ((pieces{}), pieces_of(""));
}

TEST_F(Platform, TextStreamSplitsLinesAtNinetyNineCharacters) {
  std::string s98(98, 'x'), s99(99, 'y'), s150(150, 'z');
  using pieces = std::vector<std::string>;
  EXPECT_EQ((pieces{s98 + "\n", "next\n"}), pieces_of(s98 + "\nnext\n"));
  // The newline counts towards the 99: after 98 characters it still fits, after 99 it becomes a
  // piece of its own.
  EXPECT_EQ((pieces{s99, "\n", "next\n"}), pieces_of(s99 + "\nnext\n"));
  EXPECT_EQ((pieces{std::string(99, 'z'), std::string(51, 'z') + "\n"}), pieces_of(s150 + "\n"));
  // CRs do not count towards the limit.
  EXPECT_EQ((pieces{s98 + "\n"}),
            pieces_of(std::string(49, 'x') + "\r\r" + std::string(49, 'x') + "\r\n"));
}

// What the console's reads return for an input, line by line: the text, or the name of the
// result that stands in for it.
TEST(Console, PassesOverAUtf8ByteOrderMarkAndRefusesUtf16Input) {
  struct input_case {
    std::string bytes;
    std::vector<std::string> reads;
  };
  // A mark that is cut short, or a lone FF, comes back as ordinary text. UTF-16 input is reported
  // once and then counts as ended, even with bytes left over. Its string is given a length of 6
  // because the zero bytes inside would cut a plain literal short.
  const input_case cases[] = {
      {"\xEF\xBB\xBF"
       "1\n2\n",
       {"1", "2", "ended"}},
      {"\xEF\xBB\xBF", {"ended"}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "1\n",
       {"\xEF\xBB\xBF"
        "1",
        "ended"}},  // one mark only
      {"1\n\xEF\xBB\xBF"
       "2\n",
       {"1",
        "\xEF\xBB\xBF"
        "2",
        "ended"}},  // only at the start
      {"\xEF\xBB\n", {"\xEF\xBB", "ended"}},
      {"\r\xEF\xBB\xBF"
       "1\n",
       {"\xEF\xBB\xBF"
        "1",
        "ended"}},  // the very first bytes
      {std::string("\xFF\xFE"
                   "1\0\n\0",
                   6),
       {"utf-16", "ended", "ended"}},
      {"\xFE\xFF", {"utf-16", "ended"}},
      {"\xFF\n", {"\xFF", "ended"}},
  };
  for (const input_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    console_feed console(c.bytes);
    std::vector<std::string> reads;
    // Reads exactly as often as the case lists; the closing "ended" proves that nothing more was
    // waiting.
    for (size_t i = 0; i < c.reads.size(); ++i) {
      char line[TEXT_LINE_SIZE];
      bool continued = false;
      int length = console_read_line(line, sizeof line, continued);
      reads.push_back(length == CONSOLE_INPUT_UTF16   ? "utf-16"
                      : length == CONSOLE_INPUT_ENDED ? "ended"
                                                      : std::string(line));
    }
    EXPECT_EQ(c.reads, reads);
    // Asked after the last read, so the flag must outlast the reads that return "ended".
    EXPECT_EQ(c.reads[0] == "utf-16", console_input_is_utf16());
  }
}

TEST(NumberScan, ReadsLikePercentDWithoutWrapping) {
  struct scan {
    const char* text;
    bool found;
    long long value;
    const char* rest;
  };
  // A null rest means no number was found. A sign counts only with a digit right behind it, so "-
  // 5" and "+-5" give none.
  const scan cases[] = {
      {"  2", true, 2, ""},       {"+2 x", true, 2, " x"},
      {"-1", true, -1, ""},       {"007", true, 7, ""},
      {"9x", true, 9, "x"},       {"\t\v\f 5", true, 5, ""},
      {"", false, 0, nullptr},    {"word", false, 0, nullptr},
      {"- 5", false, 0, nullptr}, {"+-5", false, 0, nullptr},
      {"32768", true, 32768, ""}, {"99999999999999999999999", true, 1000000000000LL, ""},
  };
  for (const scan& c : cases) {
    SCOPED_TRACE(c.text);
    long long value = 0;
    const char* rest = scan_decimal(c.text, value);
    EXPECT_EQ(c.found, rest != nullptr);
    if (rest == nullptr) continue;
    // A lower bound, because the long row of nines fits no long long: the value that stands for it
    // is left open, as long as it is at least 1000000000000 and so cannot pass for a small number.
    EXPECT_GE(value, c.value);
    EXPECT_STREQ(c.rest, rest);
  }
}

TEST_F(Platform, SafeOutputReplacesAFileOnlyWhenCommitted) {
  write_file("OUT.KEM", "old bytes");

  safe_output out;
  ASSERT_EQ(0, safe_output_open(out, "OUT.KEM"));
  fputs("new bytes", out.file);
  // The new bytes go to a temporary file, so the target keeps its old contents until the commit.
  EXPECT_EQ("old bytes", read_file("OUT.KEM"));
  ASSERT_EQ(0, safe_output_commit(out));
  EXPECT_EQ("new bytes", read_file("OUT.KEM"));

  // The same struct can be opened again once a commit has ended its first use.
  ASSERT_EQ(0, safe_output_open(out, "OUT.KEM"));
  fputs("discarded", out.file);
  safe_output_discard(out);
  EXPECT_EQ("new bytes", read_file("OUT.KEM"));
  EXPECT_EQ(1u, entries_in_current_dir());  // no temporary file left
}

TEST_F(Platform, SafeOutputRefusesADirectoryAndAFailedWrite) {
  ASSERT_TRUE(std::filesystem::create_directory("DIR.KEM"));
  safe_output out;
  EXPECT_EQ(1, safe_output_open(out, "DIR.KEM"));

  // A write that fails leaves its mark in the stream: the file must not replace the old one.
  write_file("FULL.KEM", "kept");
  ASSERT_EQ(0, safe_output_open(out, "FULL.KEM"));
  // Swaps the output's stream for one opened for reading, so that the fputs sets the stream's
  // error indicator without needing a full disk. The failed commit also removes the temporary
  // file, which is why no discard follows.
  fclose(out.file);
  out.file = fopen("FULL.KEM", "r");
  fputs("cannot be written", out.file);
  EXPECT_EQ(1, safe_output_commit(out));
  EXPECT_EQ("kept", read_file("FULL.KEM"));
  EXPECT_EQ(2u, entries_in_current_dir());  // DIR.KEM and FULL.KEM only
}

TEST_F(Platform, SafeOutputNamesNeverCollide) {
  safe_output first, second;
  ASSERT_EQ(0, safe_output_open(first, "SAME.KEM"));
  ASSERT_EQ(0, safe_output_open(second, "SAME.KEM"));
  // Both outputs are open on one target at once; with a shared temporary name, each would write
  // into the other's file.
  EXPECT_STRNE(first.temp_name, second.temp_name);
  safe_output_discard(first);
  safe_output_discard(second);
  EXPECT_EQ(0u, entries_in_current_dir());
}

TEST(DeviceNames, KnowsTheNamesWindowsKeepsForDevices) {
  struct name {
    const char* path;
    bool device;
  };
  // What counts is the part after the last separator or drive colon, up to its first dot, without
  // trailing blanks and in any letter case: "lpt9.x.y" is judged as lpt9, "CON .KEM" as CON.
  // ".CON.KEM.abc123" has nothing before its first dot, so a temporary name built that way is no
  // device.
  const name cases[] = {
      {"CON", true},         {"con.kem", true},
      {"Nul.txt", true},     {"AUX", true},
      {"PRN.KEM", true},     {"COM1", true},
      {"lpt9.x.y", true},    {"d:\\dir\\CON", true},
      {"dir/aux.KEM", true}, {"CON .KEM", true},
      {"c:nul", true},       {"COM0", false},
      {"COM10", false},      {"CONSOLE.KEM", false},
      {"LAB1.KEM", false},   {".CON.KEM.abc123", false},
      {"", false},           {"CO.KEM", false},
      {"dir\\", false},
  };
  for (const name& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.device, is_device_name(c.path));
  }
}
