// What the platform layer does on POSIX systems only: the case-insensitive lookup of an input,
// permission bits and owners of a replaced file, the test for a terminal that shows colour.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/host_system.h"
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
    console_attach_input(fds[0]);
    char line[TEXT_LINE_SIZE];
    bool continued = false;
    EXPECT_EQ(2, console_read_line(line, sizeof line, continued));
    EXPECT_STREQ("12", line);
    EXPECT_EQ(CONSOLE_INPUT_ENDED, console_read_line(line, sizeof line, continued));
    writer.join();
    close(fds[0]);
  }
  console_attach_input(0);
}

// kemcheck colours its problems by itself only on a terminal that shows colour: never into a
// pipe or a file, where the escapes would reach a script, nor where the user said no.
TEST(HostSystemPosix, ShowsColourOnlyOnATerminalThatHasIt) {
  const int pseudo = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(pseudo, 0);
  ASSERT_EQ(0, grantpt(pseudo));
  ASSERT_EQ(0, unlockpt(pseudo));
  const int terminal = open(ptsname(pseudo), O_RDWR | O_NOCTTY);
  const int plain = open("/dev/null", O_WRONLY);
  ASSERT_GE(terminal, 0);
  ASSERT_GE(plain, 0);
  struct output_case {
    const char* why;
    bool on_terminal;
    const char* term;      // null: unset
    const char* no_color;  // null: unset
    bool colour;
  };
  const output_case cases[] = {
      {"a terminal that shows colour", true, "xterm", nullptr, true},
      {"NO_COLOR empty counts as unset", true, "xterm", "", true},
      {"NO_COLOR set", true, "xterm", "1", false},
      {"a dumb terminal", true, "dumb", nullptr, false},
      {"no TERM at all", true, nullptr, nullptr, false},
      {"a pipe or a file", false, "xterm", nullptr, false},
  };
  const char* term = getenv("TERM");
  const char* no_color = getenv("NO_COLOR");
  const bool had_term = term != nullptr, had_no_color = no_color != nullptr;
  const std::string saved_term = had_term ? term : "",
                    saved_no_color = had_no_color ? no_color : "";
  fflush(stdout);
  const int saved_stdout = dup(1);
  ASSERT_GE(saved_stdout, 0);
  for (const output_case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(1, dup2(c.on_terminal ? terminal : plain, 1));
    if (c.term != nullptr)
      set_env("TERM", c.term);
    else
      unset_env("TERM");
    if (c.no_color != nullptr)
      set_env("NO_COLOR", c.no_color);
    else
      unset_env("NO_COLOR");
    const bool colour = system_output_shows_colour();
    dup2(saved_stdout, 1);
    EXPECT_EQ(c.colour, colour);
  }
  close(saved_stdout);
  if (had_term) set_env("TERM", saved_term.c_str());
  if (had_no_color) set_env("NO_COLOR", saved_no_color.c_str());
  close(plain);
  close(terminal);
  close(pseudo);
}
