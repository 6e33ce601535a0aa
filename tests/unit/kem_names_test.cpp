// The opening of an input whose name differs from the file's in letter case, on a file system
// that tells the cases apart (on Windows the file system finds such a file itself).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "file/kem_names.h"
#include "test_support.h"

namespace {
using KemNames = ScratchDirTest;
}  // namespace

TEST_F(KemNames, InputOpenFindsANameThatDiffersOnlyInCase) {
  ASSERT_EQ(0, mkdir("Sub", 0777));
  ASSERT_EQ(0, mkdir("Dir.kem", 0777));
  write_file("LAB1.KEM", "upper\n");
  write_file("Sub/Side.Kem", "sub\n");
  write_file("Sub/SIDE.KEM", "first in byte order\n");
  struct lookup {
    const char* path;
    const char* first_line;  // null: cannot be opened
    const char* opened;      // the name reported, as the directory holds it
    int error;               // errno when nothing opened
  };
  const lookup cases[] = {
      {"lab1.KEM", "upper\n", "LAB1.KEM", 0},
      {"LAB1.KEM", "upper\n", "LAB1.KEM", 0},
      {"./lab1.kem", "upper\n", "./LAB1.KEM", 0},
      {"Sub\\side.kem", "first in byte order\n", "Sub\\SIDE.KEM", 0},
      {"Sub/Side.Kem", "sub\n", "Sub/Side.Kem", 0},       // an exact name wins
      {"sub/side.kem", nullptr, "sub/side.kem", ENOENT},  // directories are used as typed
      {"lab2.KEM", nullptr, "lab2.KEM", ENOENT},
      {"Sub/", nullptr, "Sub/", EISDIR},
      {"dir.KEM", nullptr, "Dir.kem", EISDIR},  // found, but a directory is no file
      {"", nullptr, "", ENOENT},
  };
  for (const lookup& c : cases) {
    SCOPED_TRACE(c.path);
    text_stream in;
    char opened[PATH_BUFFER_SIZE] = "unset";
    errno = 0;
    int result = kem_input_open(in, c.path, opened, sizeof opened);
    EXPECT_STREQ(c.opened, opened);
    if (c.first_line == nullptr) {
      EXPECT_EQ(1, result);
      EXPECT_EQ(c.error, errno);
      continue;
    }
    ASSERT_EQ(0, result);
    char line[TEXT_LINE_SIZE];
    text_stream_read_line(in, line, sizeof line);
    EXPECT_STREQ(c.first_line, line);
    text_stream_close(in);
  }
}
