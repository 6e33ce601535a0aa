// The console: the answers come from a source one line at a time, read with the same text rules
// as description files, and what the program says goes to a sink. The console program's pair is
// standard input and standard output; another face (kemcheck's trials, the page, the tests)
// installs a session of its own with answers in memory and a sink of its choice, for one run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text_stream.h"

// console_read_line's results besides a length.
constexpr int CONSOLE_INPUT_ENDED = -1;
constexpr int CONSOLE_INPUT_UTF16 = -2;

// What a command prints when standard input turned out to be UTF-16 text (the prompt before it
// has no line end).
constexpr const char CONSOLE_UTF16_ERROR[] =
    "\nError: standard input is UTF-16 text; give the answers as plain text\n";

// ---- sources and sinks ----

// Where the answers come from: an open descriptor, which the session does not close, or bytes in
// memory (of any length), which are read where they stand and must outlive the session.
struct console_source {
  int fd;  // -1 for bytes in memory
  const char* bytes;
  size_t length;
  // For bytes in memory: asked, where they have all been read and a read wants more, for the
  // bytes that follow (set in length; they must outlive the session), or null for none (the
  // input ends there). Null asks nothing.
  const char* (*more)(void* context, size_t& length);
  void* more_context;
  bool later;  // the bytes continue answers read before: no byte order mark opens them
};

console_source console_source_descriptor(int fd);
console_source console_source_bytes(const char* bytes, size_t length);
inline console_source console_source_bytes(const std::string& bytes) {
  return console_source_bytes(bytes.data(), bytes.size());
}
// Bytes in memory that continue answers whose start was read before (a line typed after others):
// they are read as the rest of the answers, not as their start.
console_source console_source_later_bytes(const std::string& bytes);
// Bytes in memory, then whatever more gives as they run out (a face that answers each question
// as it comes).
console_source console_source_bytes_then(const std::string& bytes,
                                         const char* (*more)(void* context, size_t& length),
                                         void* context);

// Where what the program says goes: write takes every byte in order; flush, called before every
// read, shows what was written (a prompt is seen before the program waits). Null members do
// nothing.
struct console_sink {
  void (*write)(void* context, const char* bytes, size_t length);
  void (*flush)(void* context);
  void* context;
};

// Standard output through the C library, with its buffering; on Windows in text mode, so that
// every line end reaches the console as CR LF.
console_sink console_sink_standard_output();
// Nothing is kept.
console_sink console_sink_discard();
// Appended to text, which must outlive the session. (Here, so that only the faces that use a
// string link what a string needs.)
inline console_sink console_sink_string(std::string& text) {
  return {[](void* context, const char* bytes, size_t length) {
            static_cast<std::string*>(context)->append(bytes, length);
          },
          nullptr, &text};
}

// ---- sessions ----

// What a run of the console holds: its sink, its input, and what it has read.
struct console_state {
  int reads;           // console_read_line calls, those that found the input ended included
  int lines;           // the input's lines read (a line read in pieces counts once, when done)
  bool line_open;      // the last piece read ended before its line did
  bool input_utf16;    // the input was refused as UTF-16 text
  bool start_checked;  // the byte order mark test of the input's first bytes is done
  // The last read found the input's end where more could have followed (no Ctrl-Z or UTF-16
  // refusal closed it): whoever read then waits for lines the source did not give.
  bool input_ran_out;
  console_sink sink;
  const char* (*more)(void* context, size_t& length);  // as the source gave it
  void* more_context;
  text_stream in;
};

// One run of the console: its source, its sink, and what the run has read. Constructing one
// installs it: every read and write of the console is its own until it is destroyed, which
// puts back the session that was in place. Sessions end in the reverse order of their start.
// Without one, the console is standard input and standard output.
struct console_session : console_state {
  console_session(const console_source& source, const console_sink& sink);
  ~console_session();
  console_session(const console_session&) = delete;
  console_session& operator=(const console_session&) = delete;

  console_state* previous;
};

// ---- reading ----

// Flushes the sink, then reads the next piece of a line of the session's input into line (at
// most size - 1 characters) and removes its line end. Returns the number of characters left in
// line, or CONSOLE_INPUT_ENDED when the input had ended before a first character. continued is
// set when this piece is the rest of a line whose start an earlier read took. The first read of
// an input passes over a UTF-8 byte order mark that opens it (editors write one); an input that
// opens with a UTF-16 one cannot be answers, and that first read returns CONSOLE_INPUT_UTF16,
// every later one CONSOLE_INPUT_ENDED.
int console_read_line(char* line, int size, bool& continued);

// Whether the session's input was refused as UTF-16 text.
bool console_input_is_utf16();

// ---- writing ----

// Sends bytes to the session's sink.
void console_write(const char* bytes, size_t length);

// Makes what was written visible (the sink's flush).
void console_flush();

// Sends text as it stands.
void console_print(const char* text);

// Sends text formatted as printf does from one of the program's own patterns, whatever its
// length (an argument as typed may be long).
template <typename... Args>
void console_print(const char* format, Args... args) {
  char text[512];
  const int length = snprintf(text, sizeof text, format, args...);
  if (length < 0) return;
  if (static_cast<size_t>(length) < sizeof text) {
    console_write(text, static_cast<size_t>(length));
    return;
  }
  const size_t size = static_cast<size_t>(length) + 1;
  char* longer = static_cast<char*>(malloc(size));
  if (longer == nullptr) {
    console_write(text, sizeof text - 1);  // what fits: no allocation, no message lost whole
    return;
  }
  snprintf(longer, size, format, args...);
  console_write(longer, size - 1);
  free(longer);
}

// Makes sure descriptors 0, 1 and 2 are open (on the null device where one was closed), so
// that no file the program opens later can take the place of standard input, output or error
// and receive a message. Where the system has text-mode descriptors, standard input is put in
// binary mode, so that the text rules above alone decide what a CR or a Ctrl-Z means. Called
// once, before anything else.
void console_guard_descriptors();

// Whether descriptor fd (0, 1 or 2) was closed when console_guard_descriptors ran: what is
// written to it since goes to the null device, and reaches no one.
bool console_descriptor_was_closed(int fd);
