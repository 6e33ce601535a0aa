// Reader of router description files. Checks the fixed line structure and stops at the first
// line that does not fit; prints nothing, the caller reports. Fields are parsed the way the
// C library's scanf formats take them, except that numbers never wrap: a value that does not
// fit its 16 bits makes the file malformed.

#include "file/kem_reader.h"

#include <cstring>

#include "file/kem_names.h"
#include "model/code_names.h"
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

// Fifteen integers, each in -32768..65535 and kept as its 16 bits; a sixteenth integer behind
// them fails the line, other text there is ignored.
kem_read_failure parse_buffer_vals(const char* line, uint16_t buffer_vals[15], int& values) {
  const char* p = line;
  for (values = 0; values < 15; ++values) {
    long long value = 0;
    p = scan_decimal(p, value);
    if (p == nullptr) return KEM_READ_TOO_FEW_VALUES;
    if (value < -32768 || value > 65535) return KEM_READ_VALUE_OUT_OF_RANGE;
    buffer_vals[values] = buffer_value_bits(value);
  }
  long long sixteenth = 0;
  if (scan_decimal(p, sixteenth) != nullptr) return KEM_READ_SIXTEENTH_VALUE;
  return KEM_READ_ACCEPTED;
}

// Seven integers in -32768..32767; anything behind the seventh is ignored.
kem_read_failure parse_parameters(const char* line, kem_side_info& side, int& values) {
  int16_t figures[7];
  const char* p = line;
  for (values = 0; values < 7; ++values) {
    long long value = 0;
    p = scan_decimal(p, value);
    if (p == nullptr) return KEM_READ_TOO_FEW_VALUES;
    if (value < -32768 || value > 32767) return KEM_READ_VALUE_OUT_OF_RANGE;
    figures[values] = static_cast<int16_t>(value);
  }
  side.tavic_model = figures[0];
  side.clock_rate = figures[1];
  side.bit_rate = figures[2];
  side.medium = figures[3];
  side.system_rev = figures[4];
  side.internal_ram = figures[5];
  side.external_ram = figures[6];
  return KEM_READ_ACCEPTED;
}

// "%*s %*s %d" from the key on: two words, then an integer.
kem_read_failure parse_header(const char* line, int& version) {
  const char* p = strstr(line, "KEM Version");
  if (p == nullptr) return KEM_READ_NO_KEY;
  for (int word = 0; word < 2; ++word) {
    while (is_scan_space(*p)) ++p;
    if (*p == '\0') return KEM_READ_NO_VERSION_NUMBER;
    while (*p != '\0' && !is_scan_space(*p)) ++p;
  }
  long long value = 0;
  if (scan_decimal(p, value) == nullptr) return KEM_READ_NO_VERSION_NUMBER;
  if (value > 2147483647LL) value = 2147483647LL;
  if (value < -2147483647LL - 1) value = -2147483647LL - 1;
  version = static_cast<int>(value);
  return KEM_READ_ACCEPTED;
}

// Lines 2 to 11, from the notice to side B's parameters. Returns false at the first line
// that is missing or does not fit.
bool read_fixed_lines(reading& r, kem_info& info) {
  char line[TEXT_LINE_SIZE];
  for (int n = 2; n <= KEM_FIXED_LINES; ++n) {
    if (!next_line(r, line)) return false;
    int values = 0;
    r.stop.failure = read_fixed_line(n, line, info, values);
    if (r.stop.failure != KEM_READ_ACCEPTED) {
      r.stop.values = values;
      return false;
    }
  }
  return true;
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
    if (block == nullptr) {
      r.stop.failure = KEM_READ_NO_MEMORY;
      return false;
    }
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

kem_read_failure read_fixed_line(int n, const char* line, kem_info& info, int& values) {
  values = 0;
  uint8_t progid[8];
  uint16_t buffer_vals[15];
  kem_read_failure failure = KEM_READ_ACCEPTED;
  switch (n) {
    case 5:
      if (begins_ignoring_case(line, firmware_word(FLEXIBLE)))
        info.firmware_type = FLEXIBLE;
      else if (begins_ignoring_case(line, firmware_word(REPEATER)))
        info.firmware_type = REPEATER;
      else
        failure = KEM_READ_FIRMWARE_WORD;
      break;
    case 6:
      if (progid_end(line, progid) == nullptr) return KEM_READ_PROGID;
      memcpy(info.side_info[0].progid, progid, sizeof progid);
      info.hw_type = hw_type_from_progid(info.side_info[0].progid);
      break;
    case 7:
      if (line[0] == '*') {
        info.side_b_defined = 0;
      } else {
        if (progid_end(line, progid) == nullptr) return KEM_READ_PROGID;
        info.side_b_defined = 1;
        memcpy(info.side_info[1].progid, progid, sizeof progid);
      }
      break;
    case 8:
    case 9:
      if (n == 9 && info.side_b_defined == 0) break;
      failure = parse_buffer_vals(line, buffer_vals, values);
      if (failure == KEM_READ_ACCEPTED)
        memcpy(info.side_info[n - 8].buffer_vals, buffer_vals, sizeof buffer_vals);
      break;
    case 10:
    case 11:
      if (n == 11 && info.side_b_defined == 0) break;
      failure = parse_parameters(line, info.side_info[n - 10], values);
      break;
    default:  // the notice, the time line and the empty line: any text
      break;
  }
  return failure;
}

int read_kem_stream(kem_info& info, text_stream& in, int& version, kem_read_stop& stop,
                    bool keep_comments) {
  reading r = {in, {KEM_READ_ACCEPTED, 0, 0}};
  char line[TEXT_LINE_SIZE];
  int header_version = 0;
  if (next_line(r, line)) r.stop.failure = parse_header(line, header_version);
  if (in.read_error != 0) r.stop.failure = KEM_READ_CANNOT_READ;
  if (r.stop.failure != KEM_READ_ACCEPTED) {
    stop = r.stop;
    return 1;
  }
  version = header_version;

  bool accepted = read_fixed_lines(r, info);
  info.comment_p = nullptr;
  if (accepted) accepted = read_comments(r, keep_comments ? &info.comment_p : nullptr);
  // A failed read ends the stream as its end would, but what was not read may hold anything.
  if (in.read_error != 0) {
    r.stop.failure = KEM_READ_CANNOT_READ;
    accepted = false;
  }
  stop = r.stop;
  return accepted ? 0 : 1;
}

int read_kem_file(kem_info& info, const char* path, int& version, kem_read_stop* stop) {
  kem_read_stop ignored = {};
  kem_read_stop& report = stop != nullptr ? *stop : ignored;
  report = {KEM_READ_CANNOT_OPEN, 0, 0};
  text_stream in;
  if (kem_input_open(in, path) != 0) return 1;
  int sts = read_kem_stream(info, in, version, report, true);
  text_stream_close(in);
  return sts;
}
