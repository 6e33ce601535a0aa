// The reader's verdict in words: why it refused the file, at the line and column of the file
// where it stopped, quoting what it found there. Where a long line earlier has shifted the
// reader's count, the message says which line the reader took for which.

#include "check/verdict.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "check/fixes.h"
#include "file/kem_names.h"
#include "file/kem_values.h"
#include "model/code_names.h"
#include "platform/number_scan.h"
#include "platform/text_stream.h"

namespace {

const char* const fixed_line_names[KEM_FIXED_LINES] = {
    "the header line",          "the notice line",         "the time line",
    "the empty line",           "the firmware line",       "side A's identifier line",
    "side B's identifier line", "side A's buffer line",    "side B's buffer line",
    "side A's parameter line",  "side B's parameter line",
};

}  // namespace

const char* line_name(int reader_line) {
  return reader_line >= 1 && reader_line <= KEM_FIXED_LINES ? fixed_line_names[reader_line - 1]
                                                            : "a comment line";
}

namespace {

// When the reader's line n is not the file's line n: which earlier line was read as two.
std::string shift_note(const line_map& map, int reader_line, int file_line) {
  if (file_line == reader_line) return "";
  for (int n = 1; n < file_line; ++n)
    if (pieces_of_line(map, n) > 1)
      return format_message(
          " (the reader takes line %d for %s, line %d, since line %d is longer "
          "than 98 bytes and counts as two)",
          file_line, line_name(reader_line), reader_line, n);
  return "";
}

// Where reading the values of a line stopped: the column of the text that is not a number, and
// that text (empty at the end of the line).
struct value_stop {
  int offset;  // in the piece
  std::string text;
};

value_stop find_value_stop(std::string_view piece, int values_taken) {
  size_t at = after_values(piece, values_taken);
  while (at < piece.size() && is_scan_space(piece[at])) ++at;
  size_t end = at;
  while (end < piece.size() && !is_scan_space(piece[end])) ++end;
  return {static_cast<int>(at), std::string(piece.substr(at, end - at))};
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What the identifier text of a refused identifier line does wrong, where the reader's rules
// (progid_end) stop taking it: the offset in the piece of the character at fault, or -1 where
// none is found, and what is wrong there. Bytes are counted from 0, as the other messages count
// them. The reader's text ends at a NUL byte, which is named as such.
struct identifier_fault {
  int offset;
  std::string what;
  int remove = 0;  // characters at offset whose removal mends the line for certain
  std::string fix_what = {};
};

// The identifier text taken apart byte by byte, and the words for what ends it.
struct identifier_scan {
  std::string_view s;
  int first_column;  // the column of the file where s begins

  bool ends(size_t p) const { return p >= s.size() || s[p] == '\0'; }
  std::string nul(size_t p) const {
    return format_message("a NUL byte at column %d ends the line for the reader",
                          first_column + static_cast<int>(p));
  }
  // The text of the byte at p as the file holds it: up to the next ':', blank or line end.
  std::string byte_text(size_t p) const {
    size_t end = p;
    while (end < s.size() && end - p < 8 && s[end] != ':' && s[end] != '\0' &&
           !is_scan_space(s[end]))
      ++end;
    return excerpt(s.substr(p, end - p));
  }
};

// Byte `field` begins at p with a character that is no hexadecimal digit.
identifier_fault not_a_digit_fault(const identifier_scan& scan, size_t p, int field, bool side_b) {
  const int at = static_cast<int>(p);
  const char c = scan.s[p];
  if (side_b && field == 0 && c == '*')
    return {at,
            "the * of a one-sided file stands at the very start of the line, with no blank "
            "before it"};
  if (c == ':') return {at, format_message("byte %d is missing: a ':' stands there", field)};
  if (c == '+' || c == '-')
    return {at, format_message("byte %d (\"%s\"): a sign or 0x prefix is never part of a "
                               "byte",
                               field, scan.byte_text(p).c_str())};
  return {at, format_message("byte %d begins with '%c', which is no hexadecimal digit "
                             "(0-9, A-F)",
                             field, c)};
}

// Byte `field` begins at `begin` with 0x; p is at the x.
identifier_fault prefix_fault(const identifier_scan& scan, size_t begin, size_t p, int field) {
  const std::string_view s = scan.s;
  identifier_fault fault = {
      static_cast<int>(begin),
      format_message("byte %d (\"%s\"): a sign or 0x prefix is never part of a byte", field,
                     scan.byte_text(begin).c_str())};
  // 0x and one or two digits, then what ends a byte: the digits alone are the byte.
  size_t digits = p + 1;
  while (digits < s.size() && digits - p - 1 < 3 && is_hex(s[digits])) ++digits;
  const size_t count = digits - p - 1;
  if (count >= 1 && count <= 2 &&
      (scan.ends(digits) || s[digits] == ':' || is_scan_space(s[digits]))) {
    fault.remove = 2;
    fault.fix_what = format_message("remove the 0x before identifier byte %d", field);
  }
  return fault;
}

// Behind byte `field`, at p, stands something other than the ':' before the next byte.
identifier_fault separator_fault(const identifier_scan& scan, size_t p, int field) {
  const std::string_view s = scan.s;
  const int behind = static_cast<int>(p);
  if (scan.ends(p)) {
    if (p < s.size())
      return {behind,
              scan.nul(p) + format_message(" behind byte %d, where a ':' is expected", field)};
    return {behind, format_message("the line ends behind byte %d, where a ':' and byte %d are "
                                   "expected",
                                   field, field + 1)};
  }
  if (is_scan_space(s[p])) {
    size_t next = p;
    while (next < s.size() && is_scan_space(s[next])) ++next;
    if (next < s.size() && s[next] == ':')
      return {behind,
              format_message("a blank before the ':' behind byte %d: the reader takes "
                             "blanks before a byte only",
                             field),
              static_cast<int>(next - p),
              format_message("remove the blanks before the ':' behind identifier byte %d", field)};
    return {behind, format_message("a blank behind byte %d, where a ':' is expected", field)};
  }
  return {behind, format_message("\"%c\" behind byte %d, where a ':' is expected", s[p], field)};
}

identifier_fault find_identifier_fault(std::string_view s, bool side_b, int first_column) {
  const identifier_scan scan = {s, first_column};
  size_t p = 0;
  for (int field = 0; field < 8; ++field) {
    while (p < s.size() && is_scan_space(s[p])) ++p;
    const int at = static_cast<int>(p);
    if (scan.ends(p)) {
      if (p < s.size())
        return {at, scan.nul(p) + format_message(" where byte %d is expected", field)};
      if (field == 0) return {-1, ""};  // an empty line: the quotation says it
      return {at, format_message("the line ends where byte %d is expected", field)};
    }
    if (!is_hex(s[p])) return not_a_digit_fault(scan, p, field, side_b);
    const size_t begin = p++;
    if (s[begin] == '0' && p < s.size() && (s[p] == 'x' || s[p] == 'X'))
      return prefix_fault(scan, begin, p, field);
    if (p < s.size() && is_hex(s[p])) ++p;
    if (field == 7) break;
    if (p < s.size() && is_hex(s[p]))
      return {at, format_message("byte %d (\"%s\") has three digits or more, where a byte has "
                                 "one or two",
                                 field, scan.byte_text(begin).c_str())};
    if (p < s.size() && s[p] == ':') {
      ++p;
      continue;
    }
    return separator_fault(scan, p, field);
  }
  return {-1, ""};
}

// The firmware word behind blanks is the word all the same: the reader wants it at the start.
check_fix firmware_word_fix(std::string_view piece, int first_column) {
  const size_t lead = std::min(piece.find_first_not_of(" \t\v\f"), piece.size());
  const std::string word(piece.substr(lead, 8));
  const char* const names[] = {"FLEXIBLE", "REPEATER"};
  const auto name = std::find_if(std::begin(names), std::end(names), [&word](const char* n) {
    return word.size() == 8 && begins_ignoring_case(word.c_str(), n);
  });
  if (name == std::end(names)) return {};
  return span_fix(first_column, first_column + static_cast<int>(lead) + 7, *name,
                  format_message("write the firmware word %s at the start of the line", *name));
}

// Whether the text as far as a NUL byte is the beginning of FLEXIBLE or REPEATER, in any letter
// case: then it is the NUL that keeps the reader from the firmware word.
bool begins_firmware_word(std::string_view text) {
  for (const char* word : {"FLEXIBLE", "REPEATER"}) {
    size_t k = 0;
    while (k < text.size() && word[k] != '\0' &&
           (text[k] == word[k] || text[k] == word[k] - 'A' + 'a'))
      ++k;
    if (k == text.size()) return true;
  }
  return false;
}

// Text that is UTF-16 rather than bytes of one character each: it begins with a byte order
// mark, or every other byte of its beginning is a NUL.
bool looks_like_utf16(std::string_view line) {
  if (line.size() >= 2 &&
      ((line[0] == '\xFF' && line[1] == '\xFE') || (line[0] == '\xFE' && line[1] == '\xFF')))
    return true;
  const size_t looked_at = std::min<size_t>(line.size(), 16) & ~size_t{1};
  if (looked_at < 4) return false;
  for (int odd = 0; odd <= 1; ++odd) {
    bool every_other = true;
    for (size_t k = 0; k < looked_at && every_other; k += 2)
      every_other = line[k + odd] == '\0' && line[k + 1 - odd] != '\0';
    if (every_other) return true;
  }
  return false;
}

// ---- one wording a reader failure ----

// The line the reader refused, as the wordings below take it.
struct refused_line {
  const line_map& map;
  const kem_read_stop& stop;
  line_place place;        // where the piece begins in the file
  std::string_view piece;  // what the reader read as the fixed line stop.line
  const char* name;        // the fixed line's name
  std::string note;        // which line the reader took for which, or empty
  bool buffer_line() const { return stop.line == 8 || stop.line == 9; }
};

// Each wording sets the problem's code and message, and its column and fix where it knows them;
// the problem comes in placed at the line, column 0.
using refusal_wording = void (*)(const refused_line& line, check_problem& problem);

void word_line_missing(const refused_line& line, check_problem& problem) {
  const line_map& map = line.map;
  problem.code = "line-missing";
  if (!map.ctrl_z) {
    problem.message = format_message("the file ends where %s (line %d) is expected%s", line.name,
                                     line.stop.line, line.note.c_str());
    return;
  }
  problem.code = "ctrl-z";
  problem.column = map.last_line_open ? static_cast<int>(map.line(map.count()).size()) + 1 : 1;
  problem.line = map.last_line_open ? map.count() : map.count() + 1;
  problem.message = format_message(
      "a Ctrl-Z byte here ends the file for the reader, which reads nothing after it: %s "
      "(line %d) is missing",
      line.name, line.stop.line);
}

void word_no_key(const refused_line& line, check_problem& problem) {
  problem.code = "no-kem-version";
  std::string_view whole = line.map.line(line.place.line);
  size_t key = whole.find("KEM Version");
  const size_t nul = whole.find('\0');
  if (key != std::string_view::npos && nul < key &&
      key + 11 < static_cast<size_t>(TEXT_LINE_SIZE)) {
    problem.code = "nul-byte";
    problem.column = static_cast<int>(nul) + 1;
    problem.message = format_message(
        "the header line holds \"KEM Version\" at column %d, but a NUL byte at column %d "
        "before it ends the line for the reader",
        static_cast<int>(key) + 1, problem.column);
  } else if (key != std::string_view::npos) {
    problem.column = static_cast<int>(key) + 1;
    problem.message = format_message(
        "the header line holds \"KEM Version\" at column %d, but not within its first %d "
        "bytes, which are all the reader takes of a line in one piece",
        problem.column, TEXT_LINE_SIZE - 1);
  } else {
    problem.message = "the header line does not hold \"KEM Version\" (letter case counts)";
  }
}

void word_no_version_number(const refused_line& line, check_problem& problem) {
  const std::string_view piece = line.piece;
  problem.code = "no-version-number";
  problem.message = "the header line has no number behind \"KEM Version\"";
  const size_t key = piece.find("KEM Version");
  size_t at = key == std::string_view::npos ? piece.size() : key + 11;
  while (at < piece.size() && is_scan_space(piece[at])) ++at;
  if (at < piece.size() && piece[at] == '\0') {
    problem.code = "nul-byte";
    problem.column = line.place.column + static_cast<int>(at);
    problem.message +=
        format_message(": a NUL byte at column %d ends the line for the reader", problem.column);
  }
}

void word_firmware_word(const refused_line& line, check_problem& problem) {
  const std::string_view piece = line.piece;
  problem.code = "firmware-word";
  problem.column = 1;
  if (const size_t nul = piece.find('\0');
      nul != std::string_view::npos && begins_firmware_word(piece.substr(0, nul))) {
    problem.code = "nul-byte";
    problem.column = line.place.column + static_cast<int>(nul);
    problem.message = format_message(
        "the firmware line: a NUL byte at column %d ends the line for the reader before its "
        "firmware word, FLEXIBLE or REPEATER, is whole: it reads \"%s\"%s",
        problem.column, excerpt(piece).c_str(), line.note.c_str());
    return;
  }
  problem.message = format_message(
      "the firmware line begins with neither FLEXIBLE nor REPEATER: it reads \"%s\"%s",
      excerpt(piece).c_str(), line.note.c_str());
  problem.fix = firmware_word_fix(piece, line.place.column);
}

void word_identifier(const refused_line& line, check_problem& problem) {
  const bool side_b = line.stop.line == 7;
  problem.code = "identifier-form";
  const identifier_fault fault = find_identifier_fault(line.piece, side_b, line.place.column);
  problem.message =
      (side_b ? "side B's identifier line is neither a * nor eight hexadecimal bytes joined "
                "by ':', such as 80:00:01:01:01:01:01:01"
              : "side A's identifier line does not begin with eight hexadecimal bytes joined "
                "by ':', such as 80:00:01:01:01:01:01:01") +
      format_message(": it reads \"%s\"", excerpt(line.piece).c_str());
  if (fault.offset >= 0) {
    problem.column = line.place.column + fault.offset;
    problem.message += ": " + fault.what;
    if (fault.what.rfind("a NUL byte", 0) == 0) problem.code = "nul-byte";
    if (fault.remove > 0)
      problem.fix = span_fix(problem.column, problem.column + fault.remove - 1, "", fault.fix_what);
  }
  problem.message += line.note;
}

void word_too_few_values(const refused_line& line, check_problem& problem) {
  const int values = line.stop.values;
  const value_stop at = find_value_stop(line.piece, values);
  const int expected = line.buffer_line() ? 15 : 7;
  problem.code = at.text.empty() ? "too-few-values" : "not-a-number";
  if (!at.text.empty() && at.text[0] == '\0') {
    problem.code = "nul-byte";
    problem.column = line.place.column + at.offset;
    problem.message = format_message(
        "%s: a NUL byte at column %d ends the line for the reader after %d value%s, where %d "
        "are expected",
        line.name, problem.column, values, values == 1 ? "" : "s", expected);
  } else if (at.text.empty()) {
    problem.message = format_message("%s holds %d value%s where %d are expected", line.name, values,
                                     values == 1 ? "" : "s", expected);
    // Only the count is known: the figure missing may be any, or two run together.
    if (!line.buffer_line())
      problem.message +=
          format_message(" (the %s, or a figure before it, is missing)", parameter_names[values]);
  } else {
    problem.column = line.place.column + at.offset;
    problem.message = format_message("%s: \"%s\" is not a number, where value %d", line.name,
                                     excerpt(at.text).c_str(), values + 1);
    problem.message += line.buffer_line()
                           ? " of 15 is expected"
                           : format_message(" (%s) is expected", parameter_names[values]);
  }
  problem.message += line.note;
}

void word_value_out_of_range(const refused_line& line, check_problem& problem) {
  const int values = line.stop.values;
  problem.code = "value-out-of-range";
  const value_stop at = find_value_stop(line.piece, values);
  problem.column = line.place.column + at.offset;
  long long value = 0;
  scan_decimal(at.text.c_str(), value);
  problem.message = line.buffer_line()
                        ? format_message("value %d of %s, %lld, is outside -32768..65535",
                                         values + 1, line.name, value)
                        : format_message("value %d of %s (%s), %lld, is outside -32768..32767",
                                         values + 1, line.name, parameter_names[values], value);
  problem.message += line.note;
}

void word_sixteenth_value(const refused_line& line, check_problem& problem) {
  problem.code = "too-many-values";
  const value_stop at = find_value_stop(line.piece, 15);
  problem.column = line.place.column + at.offset;
  problem.message = format_message("%s holds more than 15 values: \"%s\" is a sixteenth", line.name,
                                   excerpt(at.text).c_str()) +
                    line.note;
}

void word_no_memory(const refused_line& /*line*/, check_problem& problem) {
  problem.code = "no-memory";
  problem.message = "no memory for this comment line";
}

// No line is at fault: the file was accepted, or could not be opened or read, which check_stream
// reports in its own words.
void word_no_line(const refused_line& /*line*/, check_problem& problem) {
  problem.message = "the file is refused";
}

// One wording a failure, in the order of kem_read_failure.
const refusal_wording refusal_wordings[] = {
    word_no_line,             // KEM_READ_ACCEPTED
    word_no_line,             // KEM_READ_CANNOT_OPEN
    word_line_missing,        // KEM_READ_LINE_MISSING
    word_no_key,              // KEM_READ_NO_KEY
    word_no_version_number,   // KEM_READ_NO_VERSION_NUMBER
    word_firmware_word,       // KEM_READ_FIRMWARE_WORD
    word_identifier,          // KEM_READ_PROGID
    word_too_few_values,      // KEM_READ_TOO_FEW_VALUES
    word_value_out_of_range,  // KEM_READ_VALUE_OUT_OF_RANGE
    word_sixteenth_value,     // KEM_READ_SIXTEENTH_VALUE
    word_no_memory,           // KEM_READ_NO_MEMORY
    word_no_line,             // KEM_READ_CANNOT_READ
};
static_assert(std::size(refusal_wordings) == KEM_READ_CANNOT_READ + 1,
              "one wording a reader failure");

}  // namespace

check_problem refusal_problem(const file_report& report) {
  const line_map& map = report.map;
  // Files of another text form: the reader's error would name a symptom, not the cause.
  if (report.stop.line == 1 && looks_like_utf16(map.line(1)))
    return {true, 1, 1,
            "the file is UTF-16 text (two bytes a character, or a byte order mark FF FE or FE FF "
            "at its start), which the reader does not take: it reads one byte a character, and "
            "a NUL byte ends its lines; save the file as ASCII text",
            "utf-16"};
  // One line with a CR in it (and not just the CR before its line feed): every line end was one.
  if (map.count() == 1 && map.crs_dropped >= (map.last_line_open ? 1u : 2u))
    return {true, 1, 0,
            "the lines of this file end in a CR alone: the reader drops every CR, so that the "
            "whole file is one line for it, read in pieces of 99 bytes; save the file with "
            "CR LF (or LF) line ends",
            "cr-line-ends"};
  return line_problem(report, report.stop, report.stop.line);
}

check_problem line_problem(const file_report& report, const kem_read_stop& stop, int piece_line) {
  const line_map& map = report.map;
  const int n = stop.line;
  const line_place place = reader_place(map, piece_line);
  refused_line line = {map, stop, place, reader_piece(map, piece_line), line_name(n), ""};
  if (piece_line == n) line.note = shift_note(map, n, place.line);
  check_problem problem = {true, place.line, 0, "", "refused"};
  if (n >= 6 && n <= KEM_FIXED_LINES) problem.side = n % 2 == 0 ? 'A' : 'B';
  refusal_wordings[stop.failure](line, problem);
  // A Ctrl-Z byte in this very line cut it short: an editor shows what follows it.
  if (stop.failure != KEM_READ_LINE_MISSING && map.ctrl_z && map.last_line_open &&
      place.line == map.count())
    problem.message +=
        format_message(" (a Ctrl-Z byte at column %d ends the file there for the reader)",
                       static_cast<int>(map.line(place.line).size()) + 1);
  return problem;
}
