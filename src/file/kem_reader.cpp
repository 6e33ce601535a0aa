// Reader of router description files. Checks the fixed line structure and stops at the first
// line that does not fit; prints nothing, the caller reports. Fields are parsed the way the
// C library's scanf formats take them, except that numbers never wrap: a value that does not
// fit its 16 bits makes the file malformed.

#include "file/kem_reader.h"

#include <strings.h>
#include <cstring>

#include "platform/number_scan.h"
#include "platform/text_stream.h"

namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// "%2x:%2x:%2x:%2x:%2x:%2x:%2x:%2x": eight fields of one or two hex digits, each after
// optional white space, joined by ':' with nothing before it. Text behind the eighth field is
// not examined, but a sign or a "0x" prefix never counts as a field.
bool parse_progid(const char* line, uint8_t progid[8]) {
  const char* p = line;
  for (int field = 0; field < 8; ++field) {
    while (is_scan_space(*p)) ++p;
    if (!is_hex_digit(*p)) return false;
    int value = hex_value(*p++);
    if (value == 0 && (*p == 'x' || *p == 'X')) return false;
    if (is_hex_digit(*p)) value = value * 16 + hex_value(*p++);
    progid[field] = static_cast<uint8_t>(value);
    if (field < 7 && *p++ != ':') return false;
  }
  return true;
}

// Fifteen integers, each in -32768..65535 and kept as its 16 bits; a sixteenth integer behind
// them fails the line, other text there is ignored.
bool parse_buffer_vals(const char* line, uint16_t buffer_vals[15]) {
  const char* p = line;
  for (int i = 0; i < 15; ++i) {
    long long value = 0;
    p = scan_decimal(p, value);
    if (p == nullptr || value < -32768 || value > 65535) return false;
    buffer_vals[i] = static_cast<uint16_t>(value < 0 ? value + 65536 : value);
  }
  long long sixteenth = 0;
  return scan_decimal(p, sixteenth) == nullptr;
}

// Seven integers in -32768..32767; anything behind the seventh is ignored.
bool parse_parameters(const char* line, kem_side_info& side) {
  int16_t values[7];
  const char* p = line;
  for (int16_t& slot : values) {
    long long value = 0;
    p = scan_decimal(p, value);
    if (p == nullptr || value < -32768 || value > 32767) return false;
    slot = static_cast<int16_t>(value);
  }
  side.tavic_model = values[0];
  side.clock_rate = values[1];
  side.bit_rate = values[2];
  side.medium = values[3];
  side.system_rev = values[4];
  side.internal_ram = values[5];
  side.external_ram = values[6];
  return true;
}

// "%*s %*s %d" from the key on: two words, then an integer.
bool parse_header(const char* line, int& version) {
  const char* p = strstr(line, "KEM Version");
  if (p == nullptr) return false;
  for (int word = 0; word < 2; ++word) {
    while (is_scan_space(*p)) ++p;
    if (*p == '\0') return false;
    while (*p != '\0' && !is_scan_space(*p)) ++p;
  }
  long long value = 0;
  if (scan_decimal(p, value) == nullptr) return false;
  if (value > 2147483647LL) value = 2147483647LL;
  if (value < -2147483647LL - 1) value = -2147483647LL - 1;
  version = static_cast<int>(value);
  return true;
}

router_hw_type hw_type_from_progid(const uint8_t progid[8]) {
  if (memcmp(progid, pd_rtr_progid301, 8) == 0) return RTR_HW_PD301;
  if (memcmp(progid, "ROUTER_", 7) == 0) return RTR_HW_PD300;
  return RTR_HW_MODULE;
}

// Lines 2 to 11, from the notice to side B's parameters. Returns false at the first line
// that is missing or does not fit.
bool read_fixed_lines(text_stream& in, kem_info& info) {
  char line[TEXT_LINE_SIZE];
  for (int skipped = 0; skipped < 3; ++skipped)  // notice, time line and the empty line
    if (text_stream_read_line(in, line, sizeof line) == 0) return false;

  if (text_stream_read_line(in, line, sizeof line) == 0) return false;
  if (strncasecmp(line, "FLEXIBLE", 8) == 0)
    info.firmware_type = FLEXIBLE;
  else if (strncasecmp(line, "REPEATER", 8) == 0)
    info.firmware_type = REPEATER;
  else
    return false;

  kem_side_info& side_a = info.side_info[0];
  kem_side_info& side_b = info.side_info[1];
  uint8_t progid[8];
  if (text_stream_read_line(in, line, sizeof line) == 0 || !parse_progid(line, progid))
    return false;
  memcpy(side_a.progid, progid, sizeof progid);
  info.hw_type = hw_type_from_progid(side_a.progid);

  if (text_stream_read_line(in, line, sizeof line) == 0) return false;
  if (line[0] == '*') {
    info.side_b_defined = 0;
  } else {
    if (!parse_progid(line, progid)) return false;
    info.side_b_defined = 1;
    memcpy(side_b.progid, progid, sizeof progid);
  }

  uint16_t buffer_vals[15];
  if (text_stream_read_line(in, line, sizeof line) == 0 || !parse_buffer_vals(line, buffer_vals))
    return false;
  memcpy(side_a.buffer_vals, buffer_vals, sizeof buffer_vals);
  if (text_stream_read_line(in, line, sizeof line) == 0) return false;
  if (info.side_b_defined != 0) {
    if (!parse_buffer_vals(line, buffer_vals)) return false;
    memcpy(side_b.buffer_vals, buffer_vals, sizeof buffer_vals);
  }

  if (text_stream_read_line(in, line, sizeof line) == 0 || !parse_parameters(line, side_a))
    return false;
  if (text_stream_read_line(in, line, sizeof line) == 0) return false;
  return info.side_b_defined == 0 || parse_parameters(line, side_b);
}

// Comment lines from line 12 on, as long as each begins with a double quote. Returns false
// when no block could be had; the blocks linked so far stay in the chain.
bool read_comments(text_stream& in, text_block** tail_pp) {
  char line[TEXT_LINE_SIZE];
  int length;
  while ((length = text_stream_read_line(in, line, sizeof line)) > 0 && line[0] == '"') {
    text_block* block = text_block_new();
    if (block == nullptr) return false;
    if (line[length - 1] == '\n') line[--length] = '\0';
    memcpy(block->text, line + 1, static_cast<size_t>(length));  // the text and its zero
    block->next_p = nullptr;
    *tail_pp = block;
    tail_pp = &block->next_p;
  }
  return true;
}

}  // namespace

int read_kem_file(kem_info& info, const char* path, int& version) {
  text_stream in;
  if (text_stream_open(in, path) != 0) return 1;

  char line[TEXT_LINE_SIZE];
  int header_version = 0;
  if (text_stream_read_line(in, line, sizeof line) == 0 || !parse_header(line, header_version)) {
    text_stream_close(in);
    return 1;
  }
  version = header_version;

  bool accepted = read_fixed_lines(in, info);
  info.comment_p = nullptr;
  if (accepted) accepted = read_comments(in, &info.comment_p);
  text_stream_close(in);
  return accepted ? 0 : 1;
}
