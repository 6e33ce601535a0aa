// What kemcheck prints to standard output and standard error: to a file or a pipe the same bytes
// as through the C library, with its buffering; on Windows a console is given them as UTF-16, so
// that it shows names in any script as they were typed. Any other stream is written as it is.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

void stream_write(FILE* stream, const char* bytes, size_t length);

inline void stream_write(FILE* stream, const std::string& text) {
  stream_write(stream, text.data(), text.size());
}

// Text formatted as printf does from one of the program's own patterns, whatever its length (a
// name may be long).
template <typename... Args>
void stream_print(FILE* stream, const char* format, Args... args) {
  char text[512];
  const int length = snprintf(text, sizeof text, format, args...);
  if (length < 0) return;
  if (static_cast<size_t>(length) < sizeof text) {
    stream_write(stream, text, static_cast<size_t>(length));
    return;
  }
  const size_t size = static_cast<size_t>(length) + 1;
  char* longer = static_cast<char*>(malloc(size));
  if (longer == nullptr) {
    stream_write(stream, text, sizeof text - 1);  // what fits: no allocation, no message lost whole
    return;
  }
  snprintf(longer, size, format, args...);
  stream_write(stream, longer, size - 1);
  free(longer);
}

inline void stream_print(FILE* stream, const char* text) {
  stream_write(stream, text, strlen(text));
}
