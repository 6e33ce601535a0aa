// The check every fuzz target shares: a description, written by the writer and read back by
// the reader, gives the same description. What the file cannot carry is allowed for and
// nothing more: the router core module reads back as the router module, a firmware kind other
// than REPEATER as FLEXIBLE, any non-zero side_b_defined as 1, and a comment text too long for
// the reader's 99-character pieces comes back as the pieces the reader takes of its line.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file/kem_reader.h"
#include "file/kem_writer.h"

namespace round_trip {

inline const char* scratch_file() {
  static char path[64] = "";
  if (path[0] == '\0') snprintf(path, sizeof path, "/tmp/fuzz-round-trip-%ld.kem", (long)getpid());
  return path;
}

inline void write_bytes(const char* path, const void* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (f == nullptr || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();
}

// The comment texts the reader takes from the comment lines written for chain: each line is a
// double quote, the text and a line end, read in pieces of at most 99 characters; a piece that
// does not begin with a double quote ends the comments.
inline std::vector<std::string> comments_read_back(const text_block* chain) {
  std::vector<std::string> texts;
  for (const text_block* block = chain; block != nullptr; block = block->next_p) {
    std::string line = std::string("\"") + block->text + "\n";
    for (size_t at = 0; at < line.size(); at += 99) {
      std::string piece = line.substr(at, 99);
      if (piece[0] != '"') return texts;
      if (piece.back() == '\n') piece.pop_back();
      texts.push_back(piece.substr(1));
    }
  }
  return texts;
}

inline void expect_same_side(const kem_side_info& written, const kem_side_info& read) {
  if (memcmp(&written, &read, sizeof(kem_side_info)) != 0) abort();
}

// Writes first, reads the file back and aborts where the two differ. Returns the bytes written.
inline std::string check(const kem_info& first, bool compare_hw_type) {
  char* bytes = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&bytes, &size);
  if (memory == nullptr) abort();
  write_kem_file(memory, "FUZZ.KEM", first, "KEMFORGE", 1, 7, 1);
  fclose(memory);
  std::string written(bytes, size);
  free(bytes);
  write_bytes(scratch_file(), written.data(), written.size());

  kem_info second = {};
  int version = 0;
  if (read_kem_file(second, scratch_file(), version) != 0 || version != 1) abort();
  router_hw_type hw_type = first.hw_type == RTR_HW_STICK ? RTR_HW_MODULE : first.hw_type;
  if (compare_hw_type && second.hw_type != hw_type) abort();
  if (second.firmware_type != (first.firmware_type == REPEATER ? REPEATER : FLEXIBLE)) abort();
  if (second.side_b_defined != (first.side_b_defined != 0 ? 1 : 0)) abort();
  expect_same_side(first.side_info[0], second.side_info[0]);
  if (first.side_b_defined != 0) expect_same_side(first.side_info[1], second.side_info[1]);

  std::vector<std::string> expected = comments_read_back(first.comment_p);
  size_t count = 0;
  for (const text_block* b = second.comment_p; b != nullptr; b = b->next_p, ++count)
    if (count >= expected.size() || expected[count] != b->text) abort();
  if (count != expected.size()) abort();
  free_text_chain(second.comment_p);
  return written;
}

}  // namespace round_trip
