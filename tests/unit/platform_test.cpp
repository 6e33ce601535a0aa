#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/number_scan.h"
#include "platform/safe_output.h"
#include "platform/text_stream.h"
#include "test_support.h"

namespace {

// Every piece the stream yields for the bytes, read with the line buffer of the program.
std::vector<std::string> pieces_of(const std::string& bytes) {
  write_file("input.txt", bytes);
  text_stream in;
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
  EXPECT_EQ((pieces{s99, "\n", "next\n"}), pieces_of(s99 + "\nnext\n"));
  EXPECT_EQ((pieces{std::string(99, 'z'), std::string(51, 'z') + "\n"}), pieces_of(s150 + "\n"));
  // CRs do not count towards the limit.
  EXPECT_EQ((pieces{s98 + "\n"}),
            pieces_of(std::string(49, 'x') + "\r\r" + std::string(49, 'x') + "\r\n"));
}

TEST_F(Platform, TextStreamFindsANameThatDiffersOnlyInCase) {
  ASSERT_EQ(0, mkdir("Sub", 0777));
  write_file("LAB1.KEM", "upper\n");
  write_file("Sub/Side.Kem", "sub\n");
  write_file("Sub/SIDE.KEM", "first in byte order\n");
  struct lookup {
    const char* path;
    const char* first_line;  // null: cannot be opened
  };
  const lookup cases[] = {
      {"lab1.KEM", "upper\n"},   {"LAB1.KEM", "upper\n"},
      {"./lab1.kem", "upper\n"}, {"Sub\\side.kem", "first in byte order\n"},
      {"Sub/Side.Kem", "sub\n"},  // an exact name wins
      {"sub/side.kem", nullptr},  // directories are used as typed
      {"lab2.KEM", nullptr},     {"", nullptr},
  };
  for (const lookup& c : cases) {
    SCOPED_TRACE(c.path);
    text_stream in;
    int result = text_stream_open(in, c.path);
    if (c.first_line == nullptr) {
      EXPECT_EQ(1, result);
      continue;
    }
    ASSERT_EQ(0, result);
    char line[TEXT_LINE_SIZE];
    text_stream_read_line(in, line, sizeof line);
    EXPECT_STREQ(c.first_line, line);
    text_stream_close(in);
  }
}

TEST(NumberScan, ReadsLikePercentDWithoutWrapping) {
  struct scan {
    const char* text;
    bool found;
    long long value;
    const char* rest;
  };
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
    EXPECT_GE(value, c.value);
    EXPECT_STREQ(c.rest, rest);
  }
}

TEST_F(Platform, SafeOutputReplacesAFileOnlyWhenCommitted) {
  write_file("OUT.KEM", "old bytes");
  ASSERT_EQ(0, chmod("OUT.KEM", 0640));

  safe_output out;
  ASSERT_EQ(0, safe_output_open(out, "OUT.KEM"));
  fputs("new bytes", out.file);
  EXPECT_EQ("old bytes", read_file("OUT.KEM"));
  ASSERT_EQ(0, safe_output_commit(out));
  EXPECT_EQ("new bytes", read_file("OUT.KEM"));
  struct stat st;
  ASSERT_EQ(0, stat("OUT.KEM", &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);

  ASSERT_EQ(0, safe_output_open(out, "OUT.KEM"));
  fputs("discarded", out.file);
  safe_output_discard(out);
  EXPECT_EQ("new bytes", read_file("OUT.KEM"));
  EXPECT_EQ(0, system("test $(ls -A | wc -l) -eq 1"));  // no temporary file left
}

TEST_F(Platform, SafeOutputGivesANewFileThePermissionsOfAPlainCreation) {
  mode_t previous = umask(022);
  safe_output out;
  ASSERT_EQ(0, safe_output_open(out, "NEW.KEM"));
  ASSERT_EQ(0, safe_output_commit(out));
  umask(previous);
  struct stat st;
  ASSERT_EQ(0, stat("NEW.KEM", &st));
  EXPECT_EQ(0644u, st.st_mode & 07777);
}

TEST_F(Platform, SafeOutputRefusesADirectoryAndAFailedWrite) {
  ASSERT_EQ(0, mkdir("DIR.KEM", 0777));
  safe_output out;
  EXPECT_EQ(1, safe_output_open(out, "DIR.KEM"));

  // A write that fails leaves its mark in the stream: the file must not replace the old one.
  write_file("FULL.KEM", "kept");
  ASSERT_EQ(0, safe_output_open(out, "FULL.KEM"));
  fclose(out.file);
  out.file = fopen("FULL.KEM", "r");
  fputs("cannot be written", out.file);
  EXPECT_EQ(1, safe_output_commit(out));
  EXPECT_EQ("kept", read_file("FULL.KEM"));
  EXPECT_EQ(0, system("test $(ls -A | wc -l) -le 2"));  // DIR.KEM and FULL.KEM only
}

TEST_F(Platform, SafeOutputHasTheFinalModeAndOwnerBeforeTheFirstByte) {
  write_file("PRIVATE.KEM", "old secret");
  ASSERT_EQ(0, chmod("PRIVATE.KEM", 0600));
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(0, chown("PRIVATE.KEM", 65534, 65534));
  }
  mode_t previous = umask(022);

  safe_output out;
  ASSERT_EQ(0, safe_output_open(out, "PRIVATE.KEM"));
  EXPECT_EQ(0, strncmp(out.temp_name, ".PRIVATE.KEM.", 13)) << out.temp_name;
  struct stat st;
  ASSERT_EQ(0, fstat(fileno(out.file), &st));
  EXPECT_EQ(0u, static_cast<unsigned>(st.st_size));
  EXPECT_EQ(0600u, st.st_mode & 07777);  // not 0644 while the new contents arrive
  if (root) {
    EXPECT_EQ(65534u, st.st_uid);
  }
  fputs("new secret", out.file);
  ASSERT_EQ(0, safe_output_commit(out));
  ASSERT_EQ(0, stat("PRIVATE.KEM", &st));
  EXPECT_EQ(0600u, st.st_mode & 07777);
  if (root) {
    EXPECT_EQ(65534u, st.st_uid);
    EXPECT_EQ(65534u, st.st_gid);
  }

  // A new file: a plain creation's bits, given before the first byte as well.
  umask(027);
  ASSERT_EQ(0, safe_output_open(out, "NEW.KEM"));
  ASSERT_EQ(0, fstat(fileno(out.file), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  safe_output_discard(out);
  umask(previous);
  EXPECT_EQ("new secret", read_file("PRIVATE.KEM"));
  EXPECT_EQ(0, system("test $(ls -A | wc -l) -eq 1"));
}

TEST_F(Platform, SafeOutputNamesNeverCollide) {
  safe_output first, second;
  ASSERT_EQ(0, safe_output_open(first, "SAME.KEM"));
  ASSERT_EQ(0, safe_output_open(second, "SAME.KEM"));
  EXPECT_STRNE(first.temp_name, second.temp_name);
  safe_output_discard(first);
  safe_output_discard(second);
  EXPECT_EQ(0, system("test $(ls -A | wc -l) -eq 0"));
}
