// Standard input as one text stream for the whole run, so the questionnaire and the comment
// entry read the same lines in program order.

#include "platform/console.h"

#include <cstdio>

#include "platform/text_stream.h"

namespace {

text_stream console_in;
bool console_ready = false;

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
}

int console_read_line(char* line, int size, bool& continued) {
  fflush(stdout);  // a prompt is shown before the program waits; cheap when nothing is pending
  text_stream& in = console_stream();
  continued = in.cut_line;
  int count = text_stream_read_line(in, line, size);
  if (count == 0) return -1;
  if (line[count - 1] == '\n') line[--count] = '\0';
  return count;
}
