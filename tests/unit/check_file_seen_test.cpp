// What --fix makes sure of before it replaces a file: that the file is still the one it read.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "check/file_seen.h"
#include "test_support.h"

namespace {

using FileSeen = ScratchDirTest;

TEST_F(FileSeen, TellsEveryWriteSinceTheFileWasRead) {
  namespace fs = std::filesystem;
  struct {
    const char* why;
    void (*write)();
  } cases[] = {
      {"bytes added", [] { write_file("A.KEM", "one\r\ntwo\r\nthree\r\n"); }},
      {"replaced by another file of the same bytes",
       [] {
         write_file("NEW.KEM", "one\r\ntwo\r\n");
         fs::rename("NEW.KEM", "A.KEM");
       }},
      {"rewritten in place to the same size, its time put back",
       [] {
         // The time is saved before the write and put back only after close, since closing flushes
         // the buffered bytes and would stamp the file anew. Opening for both reading and writing
         // keeps the old content, so overwriting three bytes leaves the size at 10.
         const fs::file_time_type written = fs::last_write_time("A.KEM");
         std::fstream f("A.KEM", std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(0);
         f.write("ONE", 3);
         f.close();
         fs::last_write_time("A.KEM", written);
       }},
      {"taken away", [] { fs::remove("A.KEM"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Every case leaves A.KEM changed or gone, so each round starts from a fresh file and a fresh
    // record of it.
    write_file("A.KEM", "one\r\ntwo\r\n");
    file_seen seen;
    ASSERT_TRUE(see_file("A.KEM", seen));
    EXPECT_TRUE(still_as_seen("A.KEM", seen));  // nobody wrote it yet
    c.write();
    EXPECT_FALSE(still_as_seen("A.KEM", seen));
  }
}

TEST_F(FileSeen, RefusesWhatIsNoPlainFile) {
  std::filesystem::create_directory("D.KEM");
  file_seen seen;
  // A directory does exist under its name, so finding something there is not enough for see_file
  // to succeed.
  EXPECT_FALSE(see_file("D.KEM", seen));
  EXPECT_FALSE(see_file("NONE.KEM", seen));
}

}  // namespace
