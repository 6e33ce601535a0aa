#include "platform/text_write.h"

#include <cstring>

void text_put(FILE* stream, const char* text) {
  for (;;) {
    const char* line_end = strchr(text, '\n');
    if (line_end == nullptr) {
      fputs(text, stream);
      return;
    }
    fwrite(text, 1, static_cast<size_t>(line_end - text), stream);
    fwrite("\r\n", 1, 2, stream);
    text = line_end + 1;
  }
}

void text_put_line(FILE* stream, const char* text) {
  text_put(stream, text);
  fwrite("\r\n", 1, 2, stream);
}
