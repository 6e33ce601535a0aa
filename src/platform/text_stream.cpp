// Line input over a file descriptor with its own buffer: line ends, CRs and Ctrl-Z are found
// with memchr over runs of bytes, never with a stdio call per character.

#include "platform/text_stream.h"

#include <cerrno>
#include <cstring>

#include "platform/system.h"

namespace {

constexpr char CTRL_Z = 0x1A;

// Refills the buffer. Returns false when the stream has ended.
bool fill(text_stream& stream) {
  if (stream.ended || stream.fd < 0) {
    stream.ended = true;
    return false;
  }
  long n = system_read(stream.fd, stream.buf, sizeof stream.buf);
  if (n > 0) {
    stream.data = stream.buf;
    stream.pos = 0;
    stream.len = static_cast<size_t>(n);
    return true;
  }
  if (n < 0) stream.read_error = errno != 0 ? errno : EIO;
  stream.ended = true;  // nothing more is read after an error either
  return false;
}

}  // namespace

void text_stream_attach(text_stream& stream, int fd) {
  stream.fd = fd;
  stream.ended = false;
  stream.read_error = 0;
  stream.ctrl_z = false;
  stream.crs_dropped = 0;
  stream.cut_line = false;
  stream.observer = nullptr;
  stream.observer_context = nullptr;
  stream.owns_fd = false;
  stream.data = stream.buf;
  stream.pos = 0;
  stream.len = 0;
}

void text_stream_attach_bytes(text_stream& stream, const char* bytes, size_t length) {
  text_stream_attach(stream, -1);
  stream.data = bytes;
  stream.len = length;
}

int text_stream_open(text_stream& stream, const char* path) {
  return text_stream_open_named(stream, path, nullptr, 0);
}

int text_stream_open_named(text_stream& stream, const char* path, char* opened, size_t size) {
  int fd = system_open_input(path, opened, size);
  if (fd < 0) return 1;
  text_stream_attach(stream, fd);
  stream.owns_fd = true;
  return 0;
}

int text_stream_read_line(text_stream& stream, char* line, int size) {
  int count = 0;
  int limit = size - 1;
  while (count < limit) {
    if (stream.pos == stream.len && !fill(stream)) break;
    // Copy a run of ordinary bytes at once, then deal with the byte that stopped it. The
    // run ends at the line feed, or earlier at a CR or Ctrl-Z.
    const char* from = stream.data + stream.pos;
    size_t avail = stream.len - stream.pos;
    size_t room = static_cast<size_t>(limit - count);
    size_t max_run = avail < room ? avail : room;
    const char* stop = static_cast<const char*>(memchr(from, '\n', max_run));
    size_t run = stop ? static_cast<size_t>(stop - from) : max_run;
    if (const char* cr = static_cast<const char*>(memchr(from, '\r', run)))
      run = static_cast<size_t>(cr - from);
    if (const char* ctrl_z = static_cast<const char*>(memchr(from, CTRL_Z, run)))
      run = static_cast<size_t>(ctrl_z - from);
    memcpy(line + count, from, run);
    count += static_cast<int>(run);
    stream.pos += run;
    if (run == max_run) continue;
    char c = from[run];
    stream.pos++;
    if (c == '\r') {
      ++stream.crs_dropped;
      continue;
    }
    if (c == CTRL_Z) {
      stream.ended = true;
      stream.ctrl_z = true;
      stream.pos = stream.len;
      break;
    }
    line[count++] = '\n';
    break;
  }
  line[count] = '\0';
  stream.cut_line = count == limit && count > 0 && line[count - 1] != '\n';
  if (count > 0 && stream.observer != nullptr)
    stream.observer(stream.observer_context, line, count);
  return count;
}

bool text_stream_starts_with(text_stream& stream, const char* prefix, size_t length) {
  // Only a descriptor's stream reads more, and it holds its bytes in buf.
  while (stream.len - stream.pos < length && !stream.ended && stream.fd >= 0 &&
         memchr(stream.buf + stream.pos, '\n', stream.len - stream.pos) == nullptr) {
    memmove(stream.buf, stream.buf + stream.pos, stream.len - stream.pos);
    stream.len -= stream.pos;
    stream.pos = 0;
    long n = system_read(stream.fd, stream.buf + stream.len, sizeof stream.buf - stream.len);
    if (n <= 0) {
      if (n < 0) stream.read_error = errno != 0 ? errno : EIO;
      stream.ended = true;  // as fill() takes it; the bytes held are still read
      break;
    }
    stream.len += static_cast<size_t>(n);
  }
  return stream.len - stream.pos >= length && memcmp(stream.data + stream.pos, prefix, length) == 0;
}

void text_stream_skip(text_stream& stream, size_t length) { stream.pos += length; }

void text_stream_close(text_stream& stream) {
  if (stream.owns_fd && stream.fd >= 0) system_close(stream.fd);
  stream.fd = -1;
  stream.ended = true;
  stream.data = stream.buf;
  stream.pos = stream.len = 0;  // what was held is not read either
}
