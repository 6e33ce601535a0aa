/*
 * Cuts text at its line feeds and hands each piece, then CR LF in the feed's place, to the stream
 * or else the callback.
 */
#include "platform/text_write.h"

#include <cstring>

namespace {

void put_bytes(const text_out& out, const char* bytes, size_t length) {
  if (out.stream != nullptr)
    fwrite(bytes, 1, length, out.stream);
  else
    out.write(out.context, bytes, length);
}

}  // namespace

void text_put(const text_out& out, const char* text) {
  for (;;) {
    const char* line_end = strchr(text, '\n');
    if (line_end == nullptr) {
      put_bytes(out, text, strlen(text));
      return;
    }
    // May be empty: "a\n\nb" goes out as "a", CR LF, nothing, CR LF, "b".
    put_bytes(out, text, static_cast<size_t>(line_end - text));
    put_bytes(out, "\r\n", 2);
    text = line_end + 1;
  }
}

void text_put_line(const text_out& out, const char* text) {
  text_put(out, text);
  put_bytes(out, "\r\n", 2);
}
