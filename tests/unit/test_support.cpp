#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command_line.h"
#include "file/kem_writer.h"
#include "platform/console.h"

void scratch_dir_enter(scratch_dir& dir) {
  char templ[] = "/tmp/kemforge-unit-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(templ));
  dir.path = templ;
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  dir.previous_cwd = cwd;
  ASSERT_EQ(0, chdir(dir.path.c_str()));
}

void scratch_dir_leave(scratch_dir& dir) {
  ASSERT_EQ(0, chdir(dir.previous_cwd.c_str()));
  std::string command = "rm -rf '" + dir.path + "'";
  ASSERT_EQ(0, system(command.c_str()));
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
  if (f == nullptr) return bytes;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  fclose(f);
  return bytes;
}

std::string written_bytes(const kem_info& info, const char* name) {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  write_kem_file(f, name, info, prog_name, prog_ver_maj, prog_ver_min, kem_version);
  fclose(f);
  std::string bytes(data, size);
  free(data);
  return bytes;
}

void feed_console(const std::string& bytes) {
  char templ[] = "/tmp/kemforge-stdin-XXXXXX";
  int fd = mkstemp(templ);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
  ASSERT_EQ(0, lseek(fd, 0, SEEK_SET));
  unlink(templ);
  static int previous_fd = -1;
  if (previous_fd >= 0) close(previous_fd);
  previous_fd = fd;
  console_attach_input(fd);
}

text_block* make_chain(std::initializer_list<const char*> texts) {
  text_block* head = nullptr;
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
