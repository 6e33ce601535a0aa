// What the platform layer does on POSIX systems only: the case-insensitive lookup of an input,
// permission bits and owners of a replaced file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/safe_output.h"
#include "platform/text_stream.h"
#include "test_support.h"

namespace {
using PlatformPosix = ScratchDirTest;
}  // namespace

TEST_F(PlatformPosix, TextStreamFindsANameThatDiffersOnlyInCase) {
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

TEST_F(PlatformPosix, SafeOutputGivesANewFileThePermissionsOfAPlainCreation) {
  mode_t previous = umask(022);
  safe_output out;
  ASSERT_EQ(0, safe_output_open(out, "NEW.KEM"));
  ASSERT_EQ(0, safe_output_commit(out));
  umask(previous);
  struct stat st;
  ASSERT_EQ(0, stat("NEW.KEM", &st));
  EXPECT_EQ(0644u, st.st_mode & 07777);
}

TEST_F(PlatformPosix, SafeOutputHasTheFinalModeAndOwnerBeforeTheFirstByte) {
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
  EXPECT_EQ(1u, entries_in_current_dir());
}

TEST(ClockPosix, WritesEveryFourDigitYear) {
  set_env("TZ", "UTC");
  char text[CLOCK_TEXT_SIZE];
  ASSERT_EQ(0, clock_format_time(253402300799LL, text));
  EXPECT_STREQ("Fri Dec 31 23:59:59 9999", text);
}

// A pipe may hand over the byte order mark one byte at a time; it is still found whole, and
// the answer behind it is read as typed. Without a mark nothing is taken from the answer.
TEST(ConsolePosix, FindsAByteOrderMarkThatArrivesInPieces) {
  const char* inputs[][4] = {{"\xEF", "\xBB", "\xBF", "12\n"}, {"1", "2\n", "", ""}};
  for (const auto& pieces : inputs) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    std::thread writer([&pieces, fds] {
      for (const char* piece : pieces) {
        usleep(20000);
        if (write(fds[1], piece, strlen(piece)) < 0) break;
      }
      close(fds[1]);
    });
    console_session session(console_source_descriptor(fds[0]), console_sink_discard());
    char line[TEXT_LINE_SIZE];
    bool continued = false;
    EXPECT_EQ(2, console_read_line(line, sizeof line, continued));
    EXPECT_STREQ("12", line);
    EXPECT_EQ(CONSOLE_INPUT_ENDED, console_read_line(line, sizeof line, continued));
    writer.join();
    close(fds[0]);
  }
}
