// Helpers shared by the unit tests: fixtures as files, captured streams, a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "model/kem_info.h"
#include "platform/console.h"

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

// The console of a test for as long as it lives: the answers come from typed, what the program
// prints is kept in printed.
struct console_feed {
  explicit console_feed(std::string typed_bytes)
      : typed(std::move(typed_bytes)),
        session(console_source_bytes(typed), console_sink_string(printed)) {}
  std::string typed;
  std::string printed;
  console_session session;
};

// Chains the texts as comment blocks; returns the head.
text_block* make_chain(std::initializer_list<const char*> texts);
