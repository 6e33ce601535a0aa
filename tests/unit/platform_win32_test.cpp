// What the platform layer does on Windows only: read-only files and devices are refused, an
// existing file is replaced in place, and no temporary file survives a failure.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/safe_output.h"
#include "platform/text_stream.h"
#include "test_support.h"

namespace {
using PlatformWin32 = ScratchDirTest;
}  // namespace

TEST_F(PlatformWin32, SafeOutputReplacesAnExistingFileInAnyLetterCase) {
  write_file("lab1.kem", "old bytes");
  safe_output out;
  ASSERT_EQ(0, safe_output_open(out, "LAB1.KEM"));
  EXPECT_EQ(0, strncmp(out.temp_name, ".LAB1.KEM.", 10)) << out.temp_name;
  fputs("new\r\n", out.file);
  ASSERT_EQ(0, safe_output_commit(out));
  EXPECT_EQ("new\r\n", read_file("LAB1.KEM"));  // written in binary mode: no CR added
  EXPECT_EQ(1u, entries_in_current_dir());
}

TEST_F(PlatformWin32, SafeOutputRefusesReadOnlyFilesDirectoriesAndDevices) {
  write_file("LOCKED.KEM", "kept");
  ASSERT_TRUE(SetFileAttributesA("LOCKED.KEM", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(std::filesystem::create_directory("DIR.KEM"));
  for (const char* name : {"LOCKED.KEM", "DIR.KEM", "CON.KEM", "NUL.KEM", "COM1.KEM", "LPT1"}) {
    SCOPED_TRACE(name);
    safe_output out;
    EXPECT_EQ(1, safe_output_open(out, name));
  }
  EXPECT_EQ("kept", read_file("LOCKED.KEM"));
  EXPECT_EQ(2u, entries_in_current_dir());  // no temporary file was made
  SetFileAttributesA("LOCKED.KEM", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(PlatformWin32, SafeOutputLeavesNoTemporaryFileWhenTheMoveFails) {
  safe_output out;
  ASSERT_EQ(0, safe_output_open(out, "LATE.KEM"));
  fputs("bytes", out.file);
  // The directory appears only after the temporary file was made: the move onto it fails.
  ASSERT_TRUE(std::filesystem::create_directory("LATE.KEM"));
  EXPECT_EQ(1, safe_output_commit(out));
  EXPECT_EQ(1u, entries_in_current_dir());
}

TEST_F(PlatformWin32, TextStreamRefusesDevicesAndReadsBinary) {
  write_file("lab1.kem",
             "one\r\ntwo\x1A"
             "after");
  text_stream in;
  ASSERT_EQ(0, text_stream_open(in, "LAB1.KEM"));
  char line[TEXT_LINE_SIZE];
  EXPECT_EQ(4, text_stream_read_line(in, line, sizeof line));
  EXPECT_STREQ("one\n", line);
  EXPECT_EQ(3, text_stream_read_line(in, line, sizeof line));
  EXPECT_EQ(0, text_stream_read_line(in, line, sizeof line));
  text_stream_close(in);
  for (const char* name : {"CON", "nul.KEM", "AUX.KEM", "COM2.KEM", ".\\PRN"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(1, text_stream_open(in, name));
  }
}

TEST(ClockWin32, IgnoresMomentsTheRuntimeCannotConvert) {
  set_env("TZ", "UTC");
  char text[CLOCK_TEXT_SIZE];
  ASSERT_EQ(0, clock_format_time(32503679999LL, text));  // the last second of the year 2999
  EXPECT_STREQ("Tue Dec 31 23:59:59 2999", text);
  EXPECT_EQ(1, clock_format_time(32535302400LL, text));  // after the year 3000: not converted
  set_env("SOURCE_DATE_EPOCH", "253402300799");
  char now[CLOCK_TEXT_SIZE];
  clock_local_time_text(now);
  EXPECT_STRNE("Fri Dec 31 23:59:59 9999", now);  // the current time instead
  unset_env("SOURCE_DATE_EPOCH");
}
