// Behind the line the reader refused: the reader stops there, but a hand edit often holds more
// than one slip, so each fixed line after it is taken as the reader would take it had the
// refused line been right, and every one that does not fit is reported in the same run. Where a
// refused line has the form of another fixed line, a note says what was likely done to the file
// (a line deleted, repeated, or swapped with another), and the lines after it are read as if
// that were so.

#include "check/recovery.h"

#include <string>

#include "check/ignored_text.h"
#include "check/side_check.h"
#include "check/verdict.h"
#include "file/kem_values.h"

namespace {

constexpr int FIRST_FORMED = 5;  // the lines before the firmware line may hold any text
constexpr int LAST_LOOKED_AT = KEM_FIXED_LINES + 4;  // the reader line the recovery stops at

bool is_form_failure(kem_read_failure failure) {
  switch (failure) {
    case KEM_READ_NO_KEY:
    case KEM_READ_NO_VERSION_NUMBER:
    case KEM_READ_FIRMWARE_WORD:
    case KEM_READ_PROGID:
    case KEM_READ_TOO_FEW_VALUES:
    case KEM_READ_VALUE_OUT_OF_RANGE:
    case KEM_READ_SIXTEENTH_VALUE:
      return true;
    default:
      return false;
  }
}

struct recovery {
  file_report& report;
  kem_info info;         // what the lines read so far gave, the refused ones as if right
  unsigned refused = 0;  // bit n: the fixed line n is one that does not fit
  int shift = 0;         // the fixed line that reader line p holds is p + shift
  int swapped_to = 0;    // a reader line already explained as swapped with an earlier one
  int swapped_kind = 0;
  bool all_read = true;  // every side's identifier and parameters were taken
};

// Does the line have a form of its own in this file? Side B's lines of a one-sided file do not.
bool has_form(const recovery& r, int kind) {
  if (kind < FIRST_FORMED || kind > KEM_FIXED_LINES) return false;
  return r.info.side_b_defined != 0 || (kind != 9 && kind != 11);
}

// Could the line be the fixed line `kind`? It must be taken as one, and a parameter line must
// hold its seven figures, not the fifteen values of a buffer line or the fourteen of one that
// lost a value.
bool fits(const recovery& r, int kind, const std::string& piece) {
  if (!has_form(r, kind)) return false;
  kem_info trial = r.info;
  int values = 0;
  if (read_fixed_line(kind, piece.c_str(), trial, values) != KEM_READ_ACCEPTED) return false;
  return kind < 10 || count_values(piece) == 7;
}

std::string piece_at(const recovery& r, int reader_line) {
  return std::string(reader_piece(r.report.map, reader_line));
}

bool piece_exists(const recovery& r, int reader_line) {
  return reader_place(r.report.map, reader_line).line <= r.report.map.count();
}

// What a line holds, in the words of the note: "7 values", "a program identifier".
std::string what_it_holds(const std::string& piece) {
  uint8_t progid[8];
  if (progid_end(piece.c_str(), progid) != nullptr) return "a program identifier";
  const int values = count_values(piece);
  if (values > 0) return format_message("%d value%s", values, values == 1 ? "" : "s");
  return format_message("\"%s\"", excerpt(piece).c_str());
}

void add_note(recovery& r, int reader_line, const std::string& text, const char* code) {
  const line_place place = reader_place(r.report.map, reader_line);
  check_problem note = {false, place.line, 0, text, code};
  note.note = true;
  r.report.problems.push_back(note);
}

// Takes a line as the fixed line `kind` into the recovered description.
void take(recovery& r, int kind, const std::string& piece) {
  int values = 0;
  read_fixed_line(kind, piece.c_str(), r.info, values);
}

// A refused line: what it likely is, noted, and how the lines after it are to be read. Returns
// false when the rest of the fixed lines cannot be looked for (the comments have begun).
bool explain(recovery& r, int reader_line, int kind) {
  if (kind < FIRST_FORMED) return true;  // the header: no other line has its form
  const std::string piece = piece_at(r, reader_line);
  const int file_line = reader_place(r.report.map, reader_line).line;
  if (!piece.empty() && piece[0] == '"') {
    add_note(r, reader_line,
             format_message("line %d looks like a comment: is a line missing above it?", file_line),
             "line-missing-above");
    return false;
  }
  const std::string held = what_it_holds(piece);
  // Swapped with a later fixed line: each has the other's form.
  for (int other = kind + 1; other <= KEM_FIXED_LINES; ++other) {
    const int other_line = other - r.shift;
    if (!fits(r, other, piece) || !piece_exists(r, other_line)) continue;
    if (!fits(r, kind, piece_at(r, other_line))) continue;
    add_note(
        r, reader_line,
        format_message("line %d holds %s, like %s: swapped with line %d?", file_line, held.c_str(),
                       line_name(other), reader_place(r.report.map, other_line).line),
        "lines-swapped");
    take(r, other, piece);
    r.swapped_to = other_line;
    r.swapped_kind = kind;
    return true;
  }
  if (fits(r, kind + 1, piece)) {
    add_note(r, reader_line,
             format_message("line %d holds %s, like %s: is a line missing above it?", file_line,
                            held.c_str(), line_name(kind + 1)),
             "line-missing-above");
    take(r, kind + 1, piece);
    ++r.shift;
    return true;
  }
  if (fits(r, kind - 1, piece)) {
    const bool repeats = reader_line > 1 && piece == piece_at(r, reader_line - 1);
    add_note(r, reader_line,
             repeats
                 ? format_message("line %d repeats line %d: is it a line too many?", file_line,
                                  reader_place(r.report.map, reader_line - 1).line)
                 : format_message("line %d holds %s, like %s: is there a line too many above it?",
                                  file_line, held.c_str(), line_name(kind - 1)),
             "line-too-many");
    --r.shift;
    return true;
  }
  if (kind == 6 || kind == 7 || kind == 10 || kind == 11) r.all_read = false;
  if (kind == 5) r.all_read = false;  // the firmware kind is not known
  return true;
}

// The reader line where the comments that follow the fixed lines end: the last one read.
int comments_end(const recovery& r) {
  int n = KEM_FIXED_LINES - r.shift + 1;
  while (piece_exists(r, n) && piece_at(r, n).rfind('"', 0) == 0) ++n;
  return n - 1;
}

}  // namespace

void check_after_refusal(file_report& report) {
  const kem_read_stop& stop = report.stop;
  if (!is_form_failure(stop.failure)) return;
  // A Ctrl-Z byte cut the refused line short: nothing after it is read, and the refusal says so.
  const line_map& map = report.map;
  if (map.ctrl_z && map.last_line_open && reader_place(map, stop.line).line == map.count()) return;
  // A fixed line longer than the reader takes in one piece moves every later line; its warning
  // says so, and reading on would only repeat it.
  for (int n = 1; n <= KEM_FIXED_LINES && n <= map.count(); ++n)
    if (pieces_of_line(map, n) > 1) return;
  recovery r = {report, report.info};
  if (stop.line == 7) r.info.side_b_defined = 1;  // the line was not the '*' of one side
  r.refused = 1u << stop.line;
  bool go_on = explain(r, stop.line, stop.line);
  bool shifted = r.shift != 0 || r.swapped_to != 0;
  // Lines taken for one too many each leave the fixed line looked for where it was: a file of
  // such lines is followed no further than a few lines past where the fixed lines end.
  for (int p = stop.line + 1; go_on && p + r.shift <= KEM_FIXED_LINES && p <= LAST_LOOKED_AT; ++p) {
    const int kind = p + r.shift;
    if (!piece_exists(r, p)) {
      if (!map.cut_short)
        report.problems.push_back(line_problem(report, {KEM_READ_LINE_MISSING, kind, 0}, p));
      r.all_read = false;
      break;
    }
    const std::string piece = piece_at(r, p);
    if (p == r.swapped_to) {
      take(r, r.swapped_kind, piece);
      continue;
    }
    int values = 0;
    const kem_read_failure failure = read_fixed_line(kind, piece.c_str(), r.info, values);
    if (failure == KEM_READ_ACCEPTED) continue;
    report.problems.push_back(line_problem(report, {failure, kind, values}, p));
    r.refused |= 1u << kind;
    go_on = explain(r, p, kind);
    shifted = shifted || r.shift != 0 || r.swapped_to != 0;
  }
  // The sides as if the refused lines had been right, where the places of their figures are
  // those of the file: only when no line is missing, moved or unreadable but a buffer line.
  if (!go_on || shifted || !r.all_read || map.cut_short) return;
  const kem_info refused_as_read = report.info;
  report.info = r.info;
  check_sides(report);
  check_ignored_text(report, comments_end(r), r.refused);
  report.info = refused_as_read;
}
