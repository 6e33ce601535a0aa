// The console's sessions. The console program's own state, over standard input and standard
// output, is set up at the console's first use; its input is one text stream for the whole run,
// so the questionnaire and the comment entry read the same lines in program order.

#include "platform/console.h"

#include <cstdio>
#include <cstring>

#include "platform/system.h"

namespace {

// The console program's own state: static storage, neither built nor destroyed, so that the
// program does no work for it before it first prints.
console_state standard_state;
bool standard_ready = false;
console_state* current_state = nullptr;  // null: the standard state

void write_standard_output(void*, const char* bytes, size_t length) {
  system_write_standard_output(bytes, length);
}

// Cheap when nothing is pending.
void flush_standard_output(void*) { fflush(stdout); }

console_state& state() {
  if (current_state != nullptr) return *current_state;
  if (!standard_ready) {
    text_stream_attach(standard_state.in, 0);
    standard_state.sink = {write_standard_output, flush_standard_output, nullptr};
    standard_ready = true;
  }
  return standard_state;
}

// Returns false when the input opens with a UTF-16 byte order mark; passes over a UTF-8 one.
bool check_input_start(text_stream& in) {
  if (text_stream_starts_with(in, "\xEF\xBB\xBF", 3)) {
    text_stream_skip(in, 3);
    return true;
  }
  return !text_stream_starts_with(in, "\xFF\xFE", 2) && !text_stream_starts_with(in, "\xFE\xFF", 2);
}

}  // namespace

console_source console_source_descriptor(int fd) {
  return {fd, nullptr, 0, nullptr, nullptr, false};
}

console_source console_source_bytes(const char* bytes, size_t length) {
  return {-1, bytes, length, nullptr, nullptr, false};
}

console_source console_source_later_bytes(const std::string& bytes) {
  return {-1, bytes.data(), bytes.size(), nullptr, nullptr, true};
}

console_source console_source_bytes_then(const std::string& bytes,
                                         const char* (*more)(void* context, size_t& length),
                                         void* context) {
  return {-1, bytes.data(), bytes.size(), more, context, false};
}

console_sink console_sink_standard_output() {
  return {write_standard_output, flush_standard_output, nullptr};
}

console_sink console_sink_discard() { return {nullptr, nullptr, nullptr}; }

console_session::console_session(const console_source& source, const console_sink& sink_given)
    : previous(current_state) {
  // Field by field: the stream's buffer is left as it is, a session is cheap to make.
  reads = 0;
  lines = 0;
  line_open = false;
  input_ran_out = false;
  input_utf16 = false;
  start_checked = source.later;
  sink = sink_given;
  more = source.fd >= 0 ? nullptr : source.more;
  more_context = source.more_context;
  if (source.fd >= 0)
    text_stream_attach(in, source.fd);
  else
    text_stream_attach_bytes(in, source.bytes, source.length);
  current_state = this;
}

console_session::~console_session() {
  if (current_state == this) current_state = previous;
}

bool console_input_is_utf16() { return state().input_utf16; }

int console_read_line(char* line, int size, bool& continued) {
  console_state& s = state();
  if (s.sink.flush != nullptr) s.sink.flush(s.sink.context);  // a prompt is shown first
  ++s.reads;
  if (!s.start_checked) {
    s.start_checked = true;
    if (!check_input_start(s.in)) {
      text_stream_close(s.in);  // nothing more is read from it
      s.input_utf16 = true;
      line[0] = '\0';
      continued = false;
      return CONSOLE_INPUT_UTF16;
    }
  }
  continued = s.in.cut_line;
  const bool ended_before = s.in.ended;
  int count = text_stream_read_line(s.in, line, size);
  // Bytes in memory that ran out at a line's start: the source may give more.
  while (count == 0 && s.more != nullptr && !s.in.ctrl_z && !s.line_open) {
    size_t length = 0;
    const char* bytes = s.more(s.more_context, length);
    if (bytes == nullptr) break;
    text_stream_attach_bytes(s.in, bytes, length);
    count = text_stream_read_line(s.in, line, size);
  }
  if (count == 0) {
    // A last line without its line end, or one that a Ctrl-Z opens, is done here.
    if (s.line_open || (!ended_before && s.in.ctrl_z)) ++s.lines;
    s.line_open = false;
    s.input_ran_out = !s.in.ctrl_z;
    return CONSOLE_INPUT_ENDED;
  }
  // A line is done at its line end, or where a Ctrl-Z ended the input inside it.
  s.line_open = line[count - 1] != '\n' && !(s.in.ended && s.in.ctrl_z);
  if (!s.line_open) ++s.lines;
  if (line[count - 1] == '\n') line[--count] = '\0';
  return count;
}

void console_write(const char* bytes, size_t length) {
  const console_sink& sink = state().sink;
  if (sink.write != nullptr) sink.write(sink.context, bytes, length);
}

void console_flush() {
  const console_sink& sink = state().sink;
  if (sink.flush != nullptr) sink.flush(sink.context);
}

void console_print(const char* text) { console_write(text, strlen(text)); }
