/*
 * Gives the unit tests a throwaway place to work and files to read back. fresh_temp_path picks
 * unused names, both for the scratch directory and for the file that written_bytes writes, reads
 * and removes. Entering a scratch directory moves the whole process into it, so leaving must
 * follow to restore the old one.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "file/kem_writer.h"
#include "model/program_identity.h"
#include "platform/console.h"

namespace fs = std::filesystem;

namespace {

// A path in the system's temporary folder that nothing uses yet.
fs::path fresh_temp_path(const char* prefix) {
  static std::mt19937_64 numbers{std::random_device{}()};
  for (;;) {
    fs::path candidate = fs::temp_directory_path() / (prefix + std::to_string(numbers()));
    if (!fs::exists(candidate)) return candidate;
  }
}

}  // namespace

void scratch_dir_enter(scratch_dir& dir) {
  fs::path path = fresh_temp_path("kemforge-unit-");
  // False when the directory exists already, so a name taken since the lookup fails here, before
  // the working directory changes.
  ASSERT_TRUE(fs::create_directory(path));
  dir.path = path.string();
  dir.previous_cwd = fs::current_path().string();
  fs::current_path(path);
}

void scratch_dir_leave(scratch_dir& dir) {
  // Move out first: Windows will not remove a directory that is a process's current one.
  fs::current_path(dir.previous_cwd);
  std::error_code ignored;
  fs::remove_all(dir.path, ignored);
  ASSERT_FALSE(fs::exists(dir.path));
}

size_t entries_in_current_dir() {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(fs::current_path())) {
    (void)entry;
    ++count;
  }
  return count;
}

// The one place where the tests meet a difference between the systems' C libraries.
void set_env(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

void unset_env(const char* name) {
#ifdef _WIN32
  // An empty value removes the variable on Windows, so set_env with "" does too, while setenv
  // keeps an empty variable.
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

void write_file(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), f));
  ASSERT_EQ(0, fclose(f));
}

std::string read_file(const std::string& path) {
  std::string bytes;
  FILE* f = fopen(path.c_str(), "rb");
  // A file that cannot be opened reads as an empty one.
  if (f == nullptr) return bytes;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  fclose(f);
  return bytes;
}

std::string written_bytes(const kem_info& info, const char* name) {
  fs::path path = fresh_temp_path("kemforge-written-");
  FILE* f = fopen(path.string().c_str(), "wb");
  EXPECT_NE(nullptr, f);
  if (f == nullptr) return "";
  write_kem_file(f, name, info, prog_name, prog_ver_maj, prog_ver_min, kem_version);
  // Closing flushes the bytes that read_file then reads through a stream of its own.
  fclose(f);
  std::string bytes = read_file(path.string());
  fs::remove(path);
  return bytes;
}

text_block* make_chain(std::initializer_list<const char*> texts) {
  text_block* head = nullptr;
  // Points at the link to fill next: first head, then the last block's next_p. The order is kept,
  // and an empty list gives null.
  text_block** tail = &head;
  for (const char* text : texts) {
    text_block* block = text_block_new();
    strcpy(block->text, text);
    block->next_p = nullptr;
    *tail = block;
    tail = &block->next_p;
  }
  return head;
}
