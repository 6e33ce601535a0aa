#include "platform/text_write.h"

#include <cstdarg>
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

void text_printf(FILE* stream, const char* format, ...) {
  char line[TEXT_PRINTF_MAX + 1];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  text_put(stream, line);
}
