// Text that the reader passes over without a word, the commonest slip of a hand edit: an eighth
// figure on a parameter line, a ninth identifier byte, words after the fifteenth buffer value
// or after FLEXIBLE, side B's lines of a one-sided file, and lines after the comments end.
// Where the reader stops reading a line is the reader's own (progid_end, scan_decimal).

#include "check/ignored_text.h"

#include <cstring>

#include "check/fixes.h"
#include "file/kem_values.h"
#include "platform/number_scan.h"

namespace {

// The text of s from offset on, without the blanks around it.
std::string_view trimmed(std::string_view s, size_t offset) {
  if (offset >= s.size()) return {};
  s.remove_prefix(offset);
  while (!s.empty() && is_scan_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_scan_space(s.back())) s.remove_suffix(1);
  return s;
}

// Warns about what stands behind offset in the reader's line n, if anything does. Text behind
// what the reader takes can go, with the blanks before it, and the file reads the same.
void warn_rest(file_report& report, int n, size_t offset, const char* what, bool removable = true) {
  const std::string_view piece = reader_piece(report.map, n);
  const std::string_view rest = trimmed(piece, offset);
  if (rest.empty()) return;
  const line_place place = reader_place(report.map, n);
  const int column = place.column + static_cast<int>(rest.data() - piece.data());
  // A NUL byte would end the quotation before its first character: it is named instead.
  std::string text = format_message("\"%s\"", excerpt(rest).c_str());
  if (rest[0] == '\0') {
    const std::string_view behind = trimmed(rest, 1);
    text = "a NUL byte";
    if (!behind.empty() && behind[0] != '\0')
      text += format_message(", and \"%s\" after it,", excerpt(behind).c_str());
  }
  report.problems.push_back({false, place.line, column,
                             format_message("the reader ignores %s %s", text.c_str(), what),
                             "ignored-text"});
  if (removable)
    report.problems.back().fix = span_fix(
        place.column + static_cast<int>(offset), place.column + static_cast<int>(piece.size()) - 1,
        "", format_message("remove the text the reader ignores %s", what));
}

// Lines behind the comments: the reader stops at the first line without a double quote.
void warn_after_comments(file_report& report, int last_read) {
  const line_map& map = report.map;
  const int stop = last_read + 1;  // the reader line that ended the comments
  const line_place place = reader_place(map, stop);
  // The rest of a cut comment line: the long comment's warning says what happens to it.
  if (place.line > map.count() || place.column > 1) return;
  const int last = last_filled_line(map);  // blank lines at the very end are nothing
  if (last < place.line) return;
  const int ignored = last - place.line + 1;
  const bool empty = map.line(place.line).empty();
  const char* why = stop == 12 ? "the comments would begin here, but this line has no double "
                                 "quote before its text"
                    : empty    ? "an empty line ends the comments"
                               : "a line without a double quote at its start ends the comments";
  report.problems.push_back(
      {false, place.line, empty ? 0 : 1,
       format_message(
           "%s: the reader ignores this line%s", why,
           ignored > 1 ? format_message(" and the %d after it", ignored - 1).c_str() : ""),
       "ignored-lines"});
}

}  // namespace

void check_ignored_text(file_report& report, int last_read, unsigned refused_lines) {
  const line_map& map = report.map;
  const char* const sides[2] = {"side A's", "side B's"};
  auto refused = [refused_lines](int n) { return (refused_lines >> n & 1u) != 0; };

  if (!refused(5)) warn_rest(report, 5, 8, "behind the firmware word");
  for (int s = 0; s < 2; ++s) {
    const int n = 6 + s;
    if (refused(n)) continue;
    const std::string line(reader_piece(map, n));
    if (s == 1 && report.info.side_b_defined == 0) {
      warn_rest(report, n, 1, "behind the * of a one-sided file");
      continue;
    }
    uint8_t progid[8];
    const char* end = progid_end(line.c_str(), progid);
    if (end != nullptr)
      warn_rest(report, n, static_cast<size_t>(end - line.c_str()),
                "behind the eight bytes of the identifier");
  }
  for (int s = 0; s < 2; ++s) {
    const bool defined = s == 0 || report.info.side_b_defined != 0;
    for (int kind = 0; kind < 2; ++kind) {
      const int n = (kind == 0 ? 8 : 10) + s;
      if (refused(n)) continue;
      const std::string_view piece = reader_piece(map, n);
      if (!defined) {
        // A one-sided file's side B lines are never read: CREATE writes a * there.
        if (trimmed(piece, 0) != "*")
          warn_rest(report, n, 0,
                    format_message("on %s %s line: the file has one side, so the line is not read",
                                   sides[1], kind == 0 ? "buffer" : "parameter")
                        .c_str(),
                    false);  // the values may be meant for a second side: the user's to judge
        continue;
      }
      warn_rest(report, n, after_values(piece, kind == 0 ? 15 : 7),
                kind == 0 ? "behind the fifteen buffer values"
                          : "behind the seven figures of the parameter line");
    }
  }
  warn_after_comments(report, last_read);
}

void note_empty_end(file_report& report) {
  const line_map& map = report.map;
  if (!report.accepted) return;
  const line_place place = reader_place(map, report.stop.line + 1);
  const int lines = map.count() + map.lines_counted;
  // A cut comment's rest, or a line with text, is a warning's already.
  if (place.line > lines || place.column > 1 || last_filled_line(map) >= place.line) return;
  const int after = lines - place.line;
  check_problem note = {
      false, place.line, 0,
      format_message(
          "%s at the end of the file: the reader ends the comments there and reads "
          "no further, so the file is valid, but kemforge never writes %s, so "
          "--answers finds no answers for the file until %s",
          after == 0 ? "an empty line" : "empty lines",
          after == 0 ? "an empty line" : "empty lines",
          after == 0 ? "it is removed"
                     : format_message("this line and the %d after it are removed", after).c_str()),
      "empty-lines-at-end"};
  note.note = true;
  note.alone = true;
  report.problems.push_back(note);
}
