// Standard input as one text stream for the whole run, so the questionnaire and the comment
// entry read the same lines in program order.

#include "platform/console.h"

#include <cstdio>

#include "platform/text_stream.h"

namespace {

text_stream console_in;
bool console_ready = false;
int reads_since_attach = 0;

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
  reads_since_attach = 0;
}

void console_attach_text(const char* bytes, size_t length) {
  text_stream_attach_bytes(console_in, bytes, length);
  console_ready = true;
  reads_since_attach = 0;
}

int console_reads() { return reads_since_attach; }

int console_read_line(char* line, int size, bool& continued) {
  fflush(stdout);  // a prompt is shown before the program waits; cheap when nothing is pending
  text_stream& in = console_stream();
  ++reads_since_attach;
  continued = in.cut_line;
  int count = text_stream_read_line(in, line, size);
  if (count == 0) return -1;
  if (line[count - 1] == '\n') line[--count] = '\0';
  return count;
}
