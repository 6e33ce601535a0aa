// The reader's verdict in words: why it refused the file, at the line and column of the file
// where it stopped, quoting what it found there. Where a long line earlier has shifted the
// reader's count, the message says which line the reader took for which.

#include "check/verdict.h"

#include <cstring>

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
          "than 98 characters and counts as two)",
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

}  // namespace

check_problem refusal_problem(const file_report& report) {
  return line_problem(report, report.stop, report.stop.line);
}

check_problem line_problem(const file_report& report, const kem_read_stop& stop, int piece_line) {
  const line_map& map = report.map;
  const int n = stop.line;
  const line_place place = reader_place(map, piece_line);
  const std::string_view piece = reader_piece(map, piece_line);
  const char* name = line_name(n);
  const bool buffer_line = n == 8 || n == 9;
  const std::string note = piece_line == n ? shift_note(map, n, place.line) : "";
  check_problem problem = {true, place.line, 0, "", "refused"};
  if (n >= 6 && n <= KEM_FIXED_LINES) problem.side = n % 2 == 0 ? 'A' : 'B';

  switch (stop.failure) {
    case KEM_READ_LINE_MISSING:
      problem.code = "line-missing";
      if (map.ctrl_z) {
        problem.code = "ctrl-z";
        problem.column =
            map.last_line_open ? static_cast<int>(map.line(map.count()).size()) + 1 : 1;
        problem.line = map.last_line_open ? map.count() : map.count() + 1;
        problem.message = format_message(
            "a Ctrl-Z byte here ends the file for the reader, which reads nothing after it: %s "
            "(line %d) is missing",
            name, n);
      } else {
        problem.message =
            format_message("the file ends where %s (line %d) is expected%s", name, n, note.c_str());
      }
      break;
    case KEM_READ_NO_KEY: {
      problem.code = "no-kem-version";
      std::string_view whole = map.line(place.line);
      size_t key = whole.find("KEM Version");
      if (key != std::string_view::npos) {
        problem.column = static_cast<int>(key) + 1;
        problem.message = format_message(
            "the header line holds \"KEM Version\" at column %d, but not within its first %d "
            "characters, which are all the reader takes of a line in one piece",
            problem.column, TEXT_LINE_SIZE - 1);
      } else {
        problem.message = "the header line does not hold \"KEM Version\" (letter case counts)";
      }
      break;
    }
    case KEM_READ_NO_VERSION_NUMBER:
      problem.code = "no-version-number";
      problem.message = "the header line has no number behind \"KEM Version\"";
      break;
    case KEM_READ_FIRMWARE_WORD:
      problem.code = "firmware-word";
      problem.column = 1;
      problem.message = format_message(
          "the firmware line begins with neither FLEXIBLE nor REPEATER: it reads \"%s\"%s",
          excerpt(piece).c_str(), note.c_str());
      break;
    case KEM_READ_PROGID:
      problem.code = "identifier-form";
      problem.message =
          (n == 7 ? "side B's identifier line is neither a * nor eight hexadecimal bytes joined "
                    "by ':', such as 80:00:01:01:01:01:01:01"
                  : "side A's identifier line does not begin with eight hexadecimal bytes joined "
                    "by ':', such as 80:00:01:01:01:01:01:01") +
          format_message(": it reads \"%s\"%s", excerpt(piece).c_str(), note.c_str());
      break;
    case KEM_READ_TOO_FEW_VALUES: {
      value_stop at = find_value_stop(piece, stop.values);
      int expected = buffer_line ? 15 : 7;
      problem.code = at.text.empty() ? "too-few-values" : "not-a-number";
      if (at.text.empty()) {
        problem.message = format_message("%s holds %d value%s where %d are expected", name,
                                         stop.values, stop.values == 1 ? "" : "s", expected);
        if (!buffer_line)
          problem.message += format_message(" (%s missing)", parameter_names[stop.values]);
      } else {
        problem.column = place.column + at.offset;
        problem.message = format_message("%s: \"%s\" is not a number, where value %d", name,
                                         excerpt(at.text).c_str(), stop.values + 1);
        problem.message += buffer_line
                               ? " of 15 is expected"
                               : format_message(" (%s) is expected", parameter_names[stop.values]);
      }
      problem.message += note;
      break;
    }
    case KEM_READ_VALUE_OUT_OF_RANGE: {
      problem.code = "value-out-of-range";
      value_stop at = find_value_stop(piece, stop.values);
      problem.column = place.column + at.offset;
      long long value = 0;
      scan_decimal(at.text.c_str(), value);
      problem.message =
          buffer_line ? format_message("value %d of %s, %lld, is outside -32768..65535",
                                       stop.values + 1, name, value)
                      : format_message("value %d of %s (%s), %lld, is outside -32768..32767",
                                       stop.values + 1, name, parameter_names[stop.values], value);
      problem.message += note;
      break;
    }
    case KEM_READ_SIXTEENTH_VALUE: {
      problem.code = "too-many-values";
      value_stop at = find_value_stop(piece, 15);
      problem.column = place.column + at.offset;
      problem.message = format_message("%s holds more than 15 values: \"%s\" is a sixteenth", name,
                                       excerpt(at.text).c_str()) +
                        note;
      break;
    }
    case KEM_READ_NO_MEMORY:
      problem.code = "no-memory";
      problem.message = "no memory for this comment line";
      break;
    case KEM_READ_CANNOT_OPEN:
    case KEM_READ_ACCEPTED:
      problem.message = "the file is refused";
      break;
  }
  // A Ctrl-Z byte in this very line cut it short: an editor shows what follows it.
  if (stop.failure != KEM_READ_LINE_MISSING && map.ctrl_z && map.last_line_open &&
      place.line == map.count())
    problem.message +=
        format_message(" (a Ctrl-Z byte at column %d ends the file there for the reader)",
                       static_cast<int>(map.line(place.line).size()) + 1);
  return problem;
}
