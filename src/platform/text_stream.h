// Text input the way DOS text mode delivered it: every CR byte is dropped, a Ctrl-Z byte ends
// the stream, and a line is taken in pieces of at most 99 characters. Description files and
// standard input are read through the same stream.
#pragma once

#include <cstddef>

// A line buffer: at most 99 characters of text and the terminating zero.
constexpr int TEXT_LINE_SIZE = 100;

// Told of every piece text_stream_read_line returns, as it returns it.
using text_piece_observer = void (*)(void* context, const char* piece, int length);

struct text_stream {
  int fd;                        // -1 when closed
  bool ended;                    // end of file, Ctrl-Z or a read error seen: nothing more comes
  int read_error;                // the errno of a read that failed, 0 when none did
  bool ctrl_z;                   // a Ctrl-Z byte ended it
  bool cut_line;                 // the last piece stopped at the length limit, before its line end
  size_t crs_dropped;            // the CR bytes dropped so far
  bool owns_fd;                  // close the descriptor on text_stream_close
  text_piece_observer observer;  // null, or told of every piece read
  void* observer_context;
  const char* data;  // the bytes held: buf, or the caller's bytes of a stream over memory
  size_t pos;        // next unread byte in data
  size_t len;        // bytes held in data
  char buf[65536];
};

// Reads from an open descriptor, which the stream does not close.
void text_stream_attach(text_stream& stream, int fd);

// Reads from bytes held in memory, of any length, then ends. The bytes are read where they
// stand, not copied: they must stay as they are while the stream reads them.
void text_stream_attach_bytes(text_stream& stream, const char* bytes, size_t length);

// Opens a file for reading by the name given; '\' separates directories like '/'. Letter case
// matters where the file system says so (kem_input_open in file/ looks further). Returns 0, or 1
// when nothing could be opened (a directory and a device neither), with errno telling why.
int text_stream_open(text_stream& stream, const char* path);

// As text_stream_open, and names the file that was opened in opened (at most size - 1
// characters): the path as given, with the last component as the directory holds it where the
// file system ignores letter case.
int text_stream_open_named(text_stream& stream, const char* path, char* opened, size_t size);

// Reads the next piece of a line into line, as fgets does: up to and including the line feed,
// but never more than size - 1 characters, then a terminating zero. Returns the number of
// characters stored; 0 means the stream has ended before a first character.
int text_stream_read_line(text_stream& stream, char* line, int size);

// Whether the unread bytes begin with prefix (at most the size of the buffer). Reads what is
// needed to tell, but never waits beyond a line end: a console answer is complete once typed.
bool text_stream_starts_with(text_stream& stream, const char* prefix, size_t length);

// Passes over length unread bytes that text_stream_starts_with has seen.
void text_stream_skip(text_stream& stream, size_t length);

void text_stream_close(text_stream& stream);
