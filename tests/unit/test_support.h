// Helpers shared by the unit tests: fixtures as files, captured streams, a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/kem_info.h"

// A fresh directory that the test works in; removed with everything in it at the end.
struct scratch_dir {
  std::string path;
  std::string previous_cwd;
};
void scratch_dir_enter(scratch_dir& dir);
void scratch_dir_leave(scratch_dir& dir);

// A test that runs in a scratch directory of its own.
class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override { scratch_dir_enter(dir); }
  void TearDown() override { scratch_dir_leave(dir); }
  scratch_dir dir;
};

// The number of entries in the current directory, hidden ones included.
size_t entries_in_current_dir();

// Sets or removes an environment variable for the rest of the test.
void set_env(const char* name, const char* value);
void unset_env(const char* name);

// Writes bytes to a file, exactly as given.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// The bytes write_kem_file produces for info, through a memory stream.
std::string written_bytes(const kem_info& info, const char* name);

// Feeds bytes to the console as standard input for the rest of the test.
void feed_console(const std::string& bytes);

// Chains the texts as comment blocks; returns the head.
text_block* make_chain(std::initializer_list<const char*> texts);
