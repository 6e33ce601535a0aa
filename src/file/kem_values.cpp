// The reader scans a piece that ends with a zero byte; a copy of the piece in a buffer of the
// reader's own size gives it one, without taking memory from the heap.

#include "file/kem_values.h"

#include <cstring>

#include "platform/number_scan.h"
#include "platform/text_stream.h"

namespace {

struct piece_copy {
  char text[TEXT_LINE_SIZE];
  size_t size;
};

piece_copy copy_of(std::string_view piece) {
  piece_copy copy;
  copy.size = piece.size() < sizeof copy.text ? piece.size() : sizeof copy.text - 1;
  if (copy.size > 0) memcpy(copy.text, piece.data(), copy.size);
  copy.text[copy.size] = '\0';
  return copy;
}

}  // namespace

size_t after_values(std::string_view piece, int values) {
  const piece_copy line = copy_of(piece);
  const char* p = line.text;
  for (int i = 0; i < values && p != nullptr; ++i) {
    long long ignored = 0;
    p = scan_decimal(p, ignored);
  }
  return p == nullptr ? piece.size() : static_cast<size_t>(p - line.text);
}

int count_values(std::string_view piece) {
  const piece_copy line = copy_of(piece);
  int values = 0;
  long long ignored = 0;
  for (const char* p = line.text; (p = scan_decimal(p, ignored)) != nullptr;) ++values;
  return values;
}
