// Standard input as one text stream for the whole run, so the questionnaire and the comment
// entry read the same lines in program order.

#include "platform/console.h"

#include <cstdio>

#include "platform/text_stream.h"

namespace {

text_stream console_in;
bool console_ready = false;
bool start_checked = false;  // the byte order mark test of the input's first bytes is done
bool input_utf16 = false;
int reads_since_attach = 0;

// Returns false when the input opens with a UTF-16 byte order mark; passes over a UTF-8 one.
bool check_input_start(text_stream& in) {
  if (text_stream_starts_with(in, "\xEF\xBB\xBF", 3)) {
    text_stream_skip(in, 3);
    return true;
  }
  return !text_stream_starts_with(in, "\xFF\xFE", 2) && !text_stream_starts_with(in, "\xFE\xFF", 2);
}

text_stream& console_stream() {
  if (!console_ready) {
    text_stream_attach(console_in, 0);
    console_ready = true;
  }
  return console_in;
}

}  // namespace

void console_attach_input(int fd) {
  text_stream_attach(console_in, fd);
  console_ready = true;
  start_checked = false;
  input_utf16 = false;
  reads_since_attach = 0;
}

void console_attach_text(const char* bytes, size_t length) {
  text_stream_attach_bytes(console_in, bytes, length);
  console_ready = true;
  start_checked = false;
  input_utf16 = false;
  reads_since_attach = 0;
}

int console_reads() { return reads_since_attach; }

bool console_input_is_utf16() { return input_utf16; }

int console_read_line(char* line, int size, bool& continued) {
  fflush(stdout);  // a prompt is shown before the program waits; cheap when nothing is pending
  text_stream& in = console_stream();
  ++reads_since_attach;
  if (!start_checked) {
    start_checked = true;
    if (!check_input_start(in)) {
      text_stream_close(in);  // nothing more is read from it
      input_utf16 = true;
      line[0] = '\0';
      continued = false;
      return CONSOLE_INPUT_UTF16;
    }
  }
  continued = in.cut_line;
  int count = text_stream_read_line(in, line, size);
  if (count == 0) return CONSOLE_INPUT_ENDED;
  if (line[count - 1] == '\n') line[--count] = '\0';
  return count;
}
