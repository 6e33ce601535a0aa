// Text output in DOS form: every "\n" written through these functions reaches the target as
// CR LF. Write errors are left in the stream's error flag for the one who closes it.
#pragma once

#include <cstddef>
#include <cstdio>

// Where text goes: an open stream, or, without one, a function that takes the bytes in order
// (line ends already CR LF), for a caller that wants them in memory rather than in a file.
struct text_out {
  FILE* stream;
  void (*write)(void* context, const char* bytes, size_t length);
  void* context;
};

void text_put(const text_out& out, const char* text);

// Writes text and then a line end.
void text_put_line(const text_out& out, const char* text);
