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

bool parse_progid(const char* line, uint8_t progid[8]) {
  return progid_end(line, progid) != nullptr;
}

// The reading so far: the line count and, after a failure, why it stopped.
struct reading {
  text_stream& in;
  kem_read_stop stop;
};

// Reads the next line. Returns false, noting the missing line, when the file has ended.
bool next_line(reading& r, char* line) {
  ++r.stop.line;
  if (text_stream_read_line(r.in, line, TEXT_LINE_SIZE) > 0) return true;
  r.stop.failure = KEM_READ_LINE_MISSING;
  return false;
}

bool fail(reading& r, kem_read_failure failure, int values = 0) {
  r.stop.failure = failure;
  r.stop.values = values;
  return false;
}

// Fifteen integers, each in -32768..65535 and kept as its 16 bits; a sixteenth integer behind
// them fails the line, other text there is ignored.
bool parse_buffer_vals(reading& r, const char* line, uint16_t buffer_vals[15]) {
  const char* p = line;
  for (int i = 0; i < 15; ++i) {
    long long value = 0;
    p = scan_decimal(p, value);
    if (p == nullptr) return fail(r, KEM_READ_TOO_FEW_VALUES, i);
    if (value < -32768 || value > 65535) return fail(r, KEM_READ_VALUE_OUT_OF_RANGE, i);
    buffer_vals[i] = static_cast<uint16_t>(value < 0 ? value + 65536 : value);
  }
  long long sixteenth = 0;
  if (scan_decimal(p, sixteenth) != nullptr) return fail(r, KEM_READ_SIXTEENTH_VALUE, 15);
  return true;
}

// Seven integers in -32768..32767; anything behind the seventh is ignored.
bool parse_parameters(reading& r, const char* line, kem_side_info& side) {
  int16_t values[7];
  const char* p = line;
  for (int i = 0; i < 7; ++i) {
    long long value = 0;
    p = scan_decimal(p, value);
    if (p == nullptr) return fail(r, KEM_READ_TOO_FEW_VALUES, i);
    if (value < -32768 || value > 32767) return fail(r, KEM_READ_VALUE_OUT_OF_RANGE, i);
    values[i] = static_cast<int16_t>(value);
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
bool parse_header(reading& r, const char* line, int& version) {
  const char* p = strstr(line, "KEM Version");
  if (p == nullptr) return fail(r, KEM_READ_NO_KEY);
  for (int word = 0; word < 2; ++word) {
    while (is_scan_space(*p)) ++p;
    if (*p == '\0') return fail(r, KEM_READ_NO_VERSION_NUMBER);
    while (*p != '\0' && !is_scan_space(*p)) ++p;
  }
  long long value = 0;
  if (scan_decimal(p, value) == nullptr) return fail(r, KEM_READ_NO_VERSION_NUMBER);
  if (value > 2147483647LL) value = 2147483647LL;
  if (value < -2147483647LL - 1) value = -2147483647LL - 1;
  version = static_cast<int>(value);
  return true;
}

// Lines 2 to 11, from the notice to side B's parameters. Returns false at the first line
// that is missing or does not fit.
bool read_fixed_lines(reading& r, kem_info& info) {
  char line[TEXT_LINE_SIZE];
  for (int skipped = 0; skipped < 3; ++skipped)  // notice, time line and the empty line
    if (!next_line(r, line)) return false;

  if (!next_line(r, line)) return false;
  if (strncasecmp(line, "FLEXIBLE", 8) == 0)
    info.firmware_type = FLEXIBLE;
  else if (strncasecmp(line, "REPEATER", 8) == 0)
    info.firmware_type = REPEATER;
  else
    return fail(r, KEM_READ_FIRMWARE_WORD);

  kem_side_info& side_a = info.side_info[0];
  kem_side_info& side_b = info.side_info[1];
  uint8_t progid[8];
  if (!next_line(r, line)) return false;
  if (!parse_progid(line, progid)) return fail(r, KEM_READ_PROGID);
  memcpy(side_a.progid, progid, sizeof progid);
  info.hw_type = hw_type_from_progid(side_a.progid);

  if (!next_line(r, line)) return false;
  if (line[0] == '*') {
    info.side_b_defined = 0;
  } else {
    if (!parse_progid(line, progid)) return fail(r, KEM_READ_PROGID);
    info.side_b_defined = 1;
    memcpy(side_b.progid, progid, sizeof progid);
  }

  uint16_t buffer_vals[15];
  if (!next_line(r, line) || !parse_buffer_vals(r, line, buffer_vals)) return false;
  memcpy(side_a.buffer_vals, buffer_vals, sizeof buffer_vals);
  if (!next_line(r, line)) return false;
  if (info.side_b_defined != 0) {
    if (!parse_buffer_vals(r, line, buffer_vals)) return false;
    memcpy(side_b.buffer_vals, buffer_vals, sizeof buffer_vals);
  }

  if (!next_line(r, line) || !parse_parameters(r, line, side_a)) return false;
  if (!next_line(r, line)) return false;
  return info.side_b_defined == 0 || parse_parameters(r, line, side_b);
}

// Comment lines from line 12 on, as long as each begins with a double quote. Returns false
// when no block could be had; the blocks linked so far stay in the chain. Without a chain
// (tail_pp null) the lines are only counted.
bool read_comments(reading& r, text_block** tail_pp) {
  char line[TEXT_LINE_SIZE];
  int length;
  while ((length = text_stream_read_line(r.in, line, sizeof line)) > 0 && line[0] == '"') {
    ++r.stop.line;
    if (tail_pp == nullptr) continue;
    text_block* block = text_block_new();
    if (block == nullptr) return fail(r, KEM_READ_NO_MEMORY);
    if (line[length - 1] == '\n') line[--length] = '\0';
    memcpy(block->text, line + 1, static_cast<size_t>(length));  // the text and its zero
    block->next_p = nullptr;
    *tail_pp = block;
    tail_pp = &block->next_p;
  }
  return true;
}

}  // namespace

// "%2x:%2x:%2x:%2x:%2x:%2x:%2x:%2x": eight fields of one or two hex digits, each after
// optional white space, joined by ':' with nothing before it. Text behind the eighth field is
// not examined, but a sign or a "0x" prefix never counts as a field.
const char* progid_end(const char* line, uint8_t progid[8]) {
  const char* p = line;
  for (int field = 0; field < 8; ++field) {
    while (is_scan_space(*p)) ++p;
    if (!is_hex_digit(*p)) return nullptr;
    int value = hex_value(*p++);
    if (value == 0 && (*p == 'x' || *p == 'X')) return nullptr;
    if (is_hex_digit(*p)) value = value * 16 + hex_value(*p++);
    progid[field] = static_cast<uint8_t>(value);
    if (field < 7 && *p++ != ':') return nullptr;
  }
  return p;
}

router_hw_type hw_type_from_progid(const uint8_t progid[8]) {
  if (memcmp(progid, pd_rtr_progid301, 8) == 0) return RTR_HW_PD301;
  if (memcmp(progid, "ROUTER_", 7) == 0) return RTR_HW_PD300;
  return RTR_HW_MODULE;
}

int read_kem_stream(kem_info& info, text_stream& in, int& version, kem_read_stop& stop,
                    bool keep_comments) {
  reading r = {in, {KEM_READ_ACCEPTED, 0, 0}};
  char line[TEXT_LINE_SIZE];
  int header_version = 0;
  if (!next_line(r, line) || !parse_header(r, line, header_version)) {
    stop = r.stop;
    return 1;
  }
  version = header_version;

  bool accepted = read_fixed_lines(r, info);
  info.comment_p = nullptr;
  if (accepted) accepted = read_comments(r, keep_comments ? &info.comment_p : nullptr);
  stop = r.stop;
  return accepted ? 0 : 1;
}

int read_kem_file(kem_info& info, const char* path, int& version, kem_read_stop* stop) {
  kem_read_stop ignored = {};
  kem_read_stop& report = stop != nullptr ? *stop : ignored;
  report = {KEM_READ_CANNOT_OPEN, 0, 0};
  text_stream in;
  if (text_stream_open(in, path) != 0) return 1;
  int sts = read_kem_stream(info, in, version, report, true);
  text_stream_close(in);
  return sts;
}
