// What kemcheck finds in one description file: whether JOIN's reader takes it, why not, what
// it describes, and what it holds that CREATE never writes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "check/line_map.h"
#include "file/kem_reader.h"
#include "model/kem_info.h"

struct check_problem {
  bool error;  // the reader refuses the file; otherwise a warning
  int line;    // the file's own line number (as an editor counts); 0 for the file as a whole
  int column;  // the column in that line (from 1), or 0 for the line as a whole
  std::string message;
  const char* code = "";  // the kind of problem, stable across versions (see kemcheck(1))
  char side = 0;          // 'A' or 'B' for a problem of one side's lines, else 0
  bool note = false;      // a hint about the problem before it, neither error nor warning
};

// "error", "warning" or "note".
const char* severity_word(const check_problem& problem);

// Is the problem shown under --severity=error (errors_only)? Errors, and the notes that go with
// them, always are.
bool is_shown(const check_problem& problem, bool errors_only);

struct file_report {
  std::string name;  // the file opened: the path as JOIN builds it, with its last component as
                     // the directory holds it
  bool accepted = false;
  int version = 0;     // the header's format number, once the header was read
  kem_info info = {};  // what the reader filled; comment_p is null, the texts are in the map
  kem_read_stop stop = {};
  line_map map;  // the file's lines as read: CRs dropped, up to a Ctrl-Z
  int comment_count = 0;
  std::vector<check_problem> problems;  // in line order, a cause before what it causes
};

// Reads and checks the file an argument names ("-": standard input). Never fails: whatever
// happened is in the report.
// The file is opened once and read once, in the order the reader reads it; a file the reader
// refuses is read no further than a little behind the line where it stopped.
file_report check_file(const char* argument);

// Reads and checks an open stream, which it closes, into a report that holds its name.
void check_stream(file_report& report, text_stream& in);

// The k-th comment text (from 0) as the reader takes it.
std::string_view comment_text(const file_report& report, int k);

bool has_errors(const file_report& report);
bool has_warnings(const file_report& report);

// Where the first `values` numbers of a line end, read as the reader reads them: the offset
// behind them, or the line's length when it holds fewer.
size_t after_values(std::string_view piece, int values);

// How many numbers a line begins with, read as the reader reads them.
int count_values(std::string_view piece);

// A short quotation of text for a message: at most about 40 characters, the rest elided.
std::string excerpt(std::string_view text);

// ---- names of the codes, for the descriptions ----

// The platform as side A's identifier tells it.
const char* platform_name(router_hw_type hw_type);
// The transceiver whose catalogue row or list carries the id, or null.
const char* transceiver_name(int id);
// Null for a code outside its enumeration.
const char* bit_rate_name(int code);
const char* clock_name(int code);
const char* medium_name(int code);
// The firmware line's word for the kind: "REPEATER" or "FLEXIBLE".
const char* firmware_word(router_fw_type firmware_type);
// A program identifier as the file writes it: 80:00:01:01:01:01:01:01.
std::string identifier_text(const uint8_t progid[8]);
// Does the side's identifier carry a transceiver id (byte 6)?
bool identifier_names_transceiver(router_hw_type hw_type);

// ---- the rooms of the check, each in a file of its own ----

// The reader's reason for refusing the file, in words, at the line and column where it stopped
// (verdict.cpp).
check_problem refusal_problem(const file_report& report);

// The line the reader refused as it would read the fixed line stop.line (from 1) in the reader's
// line piece_line: why, at the column where it stopped, quoting what it found (verdict.cpp).
check_problem line_problem(const file_report& report, const kem_read_stop& stop, int piece_line);

// The name of the reader's fixed line n ("side A's buffer line"), or "a comment line".
const char* line_name(int reader_line);

// The fixed lines behind the one the reader refused, taken as if that one had been right, and
// hints where a refused line looks like a line of the file that is missing, repeated or moved
// (recovery.cpp).
void check_after_refusal(file_report& report);

// Warnings about what the reader takes but CREATE never writes, side by side (side_check.cpp).
void check_sides(file_report& report);

// Text the reader passes over (ignored_text.cpp): in the fixed lines but those whose bit is set
// in refused_lines (bit n for line n), and in the lines behind the comments, which end at the
// reader's line last_read.
void check_ignored_text(file_report& report, int last_read, unsigned refused_lines = 0);

// Lines longer than the reader takes in one piece, and what that does (line_lengths.cpp).
void check_line_lengths(file_report& report);

// A message formatted as printf does, of at most a few hundred characters. The patterns are
// the program's own literals.
template <typename... Args>
std::string format_message(const char* pattern, Args... args) {
  char text[512];
  snprintf(text, sizeof text, pattern, args...);
  return text;
}
