// A stream whose bytes are handed to a function as they are written, for code that writes to a
// FILE when what it writes is wanted in memory: nothing reaches the disk on POSIX systems. On
// Windows, whose C library has no such stream, a scratch file holds the bytes until the close.
#pragma once

#include <cstddef>
#include <cstdio>

using byte_sink_write = void (*)(void* context, const char* bytes, size_t length);

struct byte_sink {
  FILE* stream;  // where the writer writes
  byte_sink_write write;
  void* context;
};

// Opens sink.stream for writing; every byte written reaches write, in order, by the close at the
// latest. The sink must stay where it is until byte_sink_close. Returns 0, or 1 when no stream
// could be made.
int byte_sink_open(byte_sink& sink, byte_sink_write write, void* context);

// Closes sink.stream. Returns 0 when every byte written reached the function, 1 otherwise.
int byte_sink_close(byte_sink& sink);
