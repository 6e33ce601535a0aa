// Behind the line the reader refused. The reader stops there, but kemcheck reads on: it tries
// each simple slip of a hand edit at that line (slips.h), reads the file as each would mend it,
// and keeps the one under which the rest reads with the fewest problems, errors first; the note
// names it. Where none reads better than the file as it stands, each fixed line after the
// refused one is taken as the reader would take it had the refused line been right, every one
// that does not fit is reported in the same run, and where a refused line has the form of
// another fixed line a note guesses what was done to the file. Either way the lines that read
// are checked for warnings, before the refused line as they stand, after it as they read.

#include "check/recovery.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "check/ignored_text.h"
#include "check/mended_file.h"
#include "check/side_check.h"
#include "check/slips.h"
#include "check/verdict.h"
#include "file/kem_reader.h"
#include "file/kem_values.h"
#include "platform/text_stream.h"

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
  const std::vector<mended_line>* origin = nullptr;  // the lines of a mended file: where each
                                                     // stands in the file, for the notes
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

// Takes a line as the fixed line `kind` into the recovered description.
void take(recovery& r, int kind, const std::string& piece) {
  int values = 0;
  read_fixed_line(kind, piece.c_str(), r.info, values);
}

// What a refused line likely is: a comment begun early, or a line of another fixed line's form,
// and so how the lines after it are to be read.
enum guess_kind { GUESS_NONE, GUESS_COMMENT, GUESS_SWAPPED, GUESS_MISSING, GUESS_TOO_MANY };

struct guess {
  guess_kind kind = GUESS_NONE;
  int other = 0;         // GUESS_SWAPPED: the reader line swapped with the refused one
  int other_kind = 0;    // and the fixed line the refused one is taken for
  bool repeats = false;  // GUESS_TOO_MANY: the refused line repeats the one above it
  check_problem note = {};
};

// The file's line a reader line stands at, in the words of a note: where the lines read are a
// mended file's, the line of the file that its text comes from.
int shown_line(const recovery& r, int reader_line) {
  const int line = reader_place(r.report.map, reader_line).line;
  if (r.origin == nullptr || line < 1 || line > static_cast<int>(r.origin->size())) return line;
  const int from = (*r.origin)[static_cast<size_t>(line - 1)].line;
  return from != 0 ? from : line;
}

check_problem note_on(const recovery& r, int reader_line, const std::string& text,
                      const char* code) {
  check_problem note = {false, reader_place(r.report.map, reader_line).line, 0, text, code};
  note.note = true;
  return note;
}

guess guess_at(const recovery& r, int reader_line, int kind) {
  guess g;
  if (kind < FIRST_FORMED) return g;  // the header: no other line has its form
  const std::string piece = piece_at(r, reader_line);
  const int file_line = shown_line(r, reader_line);
  if (!piece.empty() && piece[0] == '"') {
    g.kind = GUESS_COMMENT;
    g.note = note_on(
        r, reader_line,
        format_message("line %d looks like a comment: is a line missing above it?", file_line),
        "line-missing-above");
    return g;
  }
  const std::string held = what_it_holds(piece);
  // Swapped with a later fixed line: each has the other's form.
  for (int other = kind + 1; other <= KEM_FIXED_LINES; ++other) {
    const int other_line = other - r.shift;
    if (!fits(r, other, piece) || !piece_exists(r, other_line)) continue;
    if (!fits(r, kind, piece_at(r, other_line))) continue;
    g.kind = GUESS_SWAPPED;
    g.other = other_line;
    g.other_kind = other;
    g.note = note_on(r, reader_line,
                     format_message("line %d holds %s, like %s: swapped with line %d?", file_line,
                                    held.c_str(), line_name(other), shown_line(r, other_line)),
                     "lines-swapped");
    return g;
  }
  if (fits(r, kind + 1, piece)) {
    g.kind = GUESS_MISSING;
    g.note = note_on(r, reader_line,
                     format_message("line %d holds %s, like %s: is a line missing above it?",
                                    file_line, held.c_str(), line_name(kind + 1)),
                     "line-missing-above");
    return g;
  }
  if (fits(r, kind - 1, piece)) {
    g.kind = GUESS_TOO_MANY;
    g.repeats = reader_line > 1 && piece == piece_at(r, reader_line - 1);
    g.note = note_on(
        r, reader_line,
        g.repeats ? format_message("line %d repeats line %d: is it a line too many?", file_line,
                                   shown_line(r, reader_line - 1))
                  : format_message("line %d holds %s, like %s: is there a line too many above it?",
                                   file_line, held.c_str(), line_name(kind - 1)),
        "line-too-many");
  }
  return g;
}

// A refused line: its guess noted, and the lines after it read accordingly. Returns false when
// the rest of the fixed lines cannot be looked for (the comments have begun).
bool explain(recovery& r, int reader_line, int kind) {
  const guess g = guess_at(r, reader_line, kind);
  if (g.kind != GUESS_NONE) r.report.problems.push_back(g.note);
  switch (g.kind) {
    case GUESS_COMMENT:
      return false;
    case GUESS_SWAPPED:
      take(r, g.other_kind, piece_at(r, reader_line));
      r.swapped_to = g.other;
      r.swapped_kind = kind;
      return true;
    case GUESS_MISSING:
      take(r, kind + 1, piece_at(r, reader_line));
      ++r.shift;
      return true;
    case GUESS_TOO_MANY:
      --r.shift;
      return true;
    case GUESS_NONE:
      break;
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

// ---- the lines behind the refused one, as if it had been right ----

// Is there anything to say behind the refused line? Not when the reader refused the file for
// something else than a line's form, nor when a Ctrl-Z byte cut the refused line short (nothing
// after it is read, and the refusal says so), nor when a fixed line is longer than the reader
// takes in one piece: that moves every later line, its warning says so, and reading on would only
// repeat it.
bool has_long_fixed_line(const line_map& map) {
  for (int n = 1; n <= KEM_FIXED_LINES && n <= map.count(); ++n)
    if (pieces_of_line(map, n) > 1) return true;
  return false;
}

bool can_read_behind(const file_report& report) {
  const line_map& map = report.map;
  if (!is_form_failure(report.stop.failure)) return false;
  if (map.ctrl_z && map.last_line_open && reader_place(map, report.stop.line).line == map.count())
    return false;
  return !has_long_fixed_line(map);
}

// Reads the fixed lines behind the one the reader refused as if it had been right, adding an error
// for each that does not fit either and a note for each guess; then the sides, where every line
// is in its place. origin, when given, tells where the lines of a mended file stand in the file.
void follow_refusal(file_report& report, const std::vector<mended_line>* origin) {
  const kem_read_stop& stop = report.stop;
  const line_map& map = report.map;
  if (!can_read_behind(report)) return;
  recovery r = {report, report.info};
  r.origin = origin;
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

// ---- the slip that explains a refusal best ----

// What the check finds in a mended file, at the file's own lines.
struct mended_reading {
  std::vector<check_problem> problems;
  int errors = 0;
  int warnings = 0;
  int misplaced = 0;  // free lines that hold a fixed line's text (misplaced_lines)
};

// Is a reading better than another: fewer errors, or as many and fewer warnings, or as many of
// both and fewer lines out of place?
bool reads_better(const mended_reading& a, const mended_reading& b) {
  if (a.errors != b.errors) return a.errors < b.errors;
  if (a.warnings != b.warnings) return a.warnings < b.warnings;
  return a.misplaced < b.misplaced;
}

bool reads_as_well(const mended_reading& a, const mended_reading& b) {
  return a.errors == b.errors && a.warnings == b.warnings;
}

// Reads the file as the slip mends it, as kemcheck reads a file: JOIN's reader, then either the
// lines behind its refusal or the sides and the ignored text. The lines put in place say nothing
// but their errors, which count against the mend.
mended_reading read_mended(const file_report& report, const slip& s) {
  const std::string bytes = mended_text(s.lines, report.map);
  auto in = std::make_unique<text_stream>();
  text_stream_attach_bytes(*in, bytes.data(), bytes.size());
  file_report mended;
  mended.name = report.name;
  in->observer = line_map_record;
  in->observer_context = &mended.map;
  mended.accepted = read_kem_stream(mended.info, *in, mended.version, mended.stop, false) == 0;
  char piece[TEXT_LINE_SIZE];
  while (text_stream_read_line(*in, piece, sizeof piece) > 0) {
  }
  mended.map.ctrl_z = in->ctrl_z;
  text_stream_close(*in);
  if (mended.map.memory_gone) throw std::bad_alloc();
  if (mended.accepted) {
    mended.comment_count = mended.stop.line - KEM_FIXED_LINES;
    check_sides(mended);
    check_ignored_text(mended, mended.stop.line);
  } else {
    mended.problems.push_back(refusal_problem(mended));
    follow_refusal(mended, &s.lines);
  }
  mended_reading reading;
  reading.misplaced = misplaced_lines(s.lines);
  // A side whose identifier or parameter line is put in place says nothing of its own lines:
  // their warnings would measure the file's figures against a stand-in.
  bool stand_in[2] = {false, false};
  for (int n : {6, 7, 10, 11}) {
    const size_t k = static_cast<size_t>(n - 1);
    if (k < s.lines.size() && (s.lines[k].line == 0 || s.lines[k].line == s.dropped))
      stand_in[n % 2] = true;
  }
  for (check_problem& p : mended.problems) {
    // A line put in place that the reader refuses could not have stood there: its error counts.
    if (!place_in_file(p, s.lines, report.map) || p.line == s.dropped) {
      if (p.error) ++reading.errors;
      continue;
    }
    if (!p.error && !p.note && (p.side == 'A' || p.side == 'B') && stand_in[p.side - 'A'] &&
        strcmp(p.code, "unknown-code") != 0)  // a code outside its enumeration is so anywhere
      continue;
    // Of a file read only in part, the end of the mended file is not the file's.
    if (report.map.cut_short &&
        (strcmp(p.code, "ignored-lines") == 0 || strcmp(p.code, "line-missing") == 0))
      continue;
    if (!p.note) ++(p.error ? reading.errors : reading.warnings);
    reading.problems.push_back(std::move(p));
  }
  return reading;
}

// The best reading of the slips, the first of them where several read as well; none when the
// list is empty.
int best_of(const file_report& report, const std::vector<slip>& slips,
            std::vector<mended_reading>& readings) {
  int best = -1;
  for (const slip& s : slips) {
    readings.push_back(read_mended(report, s));
    const int k = static_cast<int>(readings.size()) - 1;
    if (best < 0 || reads_better(readings.back(), readings[static_cast<size_t>(best)])) best = k;
  }
  return best;
}

// The mends that the guess made at the refused line stands for, each with the guess's note.
std::vector<slip> mends_of(const file_report& report, const guess& g, int refused) {
  std::vector<slip> slips;
  switch (g.kind) {
    case GUESS_SWAPPED:
      slips.push_back(with_lines_swapped(report.map, refused, g.other));
      break;
    case GUESS_MISSING:
    case GUESS_COMMENT:
      slips = missing_before(report.map, refused);
      break;
    case GUESS_TOO_MANY:
      slips.push_back(without_line(report.map, g.repeats ? refused : refused - 1));
      break;
    case GUESS_NONE:
      break;
  }
  for (slip& s : slips) s.note = g.note;
  return slips;
}

void add_problems(file_report& report, const mended_reading& reading, int before_line = 0) {
  for (const check_problem& p : reading.problems)
    if (before_line == 0 || (p.line < before_line && !p.error && !p.note))
      report.problems.push_back(p);
}

// The fixed lines behind the refused one that read in their places, as if it had been right:
// an editor and --explain show their fields. A parameter line must hold its seven figures.
void read_in_place(file_report& report) {
  kem_info info = report.info;
  if (report.stop.line == 7) info.side_b_defined = 1;  // the line was not the '*' of one side
  for (int kind = report.stop.line + 1; kind <= KEM_FIXED_LINES; ++kind) {
    if (reader_place(report.map, kind).line > report.map.count()) break;
    if ((kind == 9 || kind == 11) && info.side_b_defined == 0) {
      report.read_behind |= 1u << kind;  // not read, as in a file the reader takes
      continue;
    }
    const std::string piece(reader_piece(report.map, kind));
    int values = 0;
    if (read_fixed_line(kind, piece.c_str(), info, values) == KEM_READ_ACCEPTED &&
        (kind < 10 || count_values(piece) == 7))
      report.read_behind |= 1u << kind;
  }
  report.info_behind = info;
}

}  // namespace

// ---- the choice ----

void check_after_refusal(file_report& report) {
  const line_map& map = report.map;
  const int refused = report.stop.line;
  // A file that ends early is taken as if its missing lines were there.
  const bool ended = report.stop.failure == KEM_READ_LINE_MISSING;
  if (ended ? has_long_fixed_line(map) : !can_read_behind(report)) return;
  guess g;
  if (!ended) {
    recovery r = {report, report.info};
    if (refused == 7) r.info.side_b_defined = 1;  // the line was not the '*' of one side
    g = guess_at(r, refused, refused);
  }

  // The file as it stands, the refused line taken as each line that could have stood there.
  std::vector<mended_reading> standing;
  const int standing_best = best_of(
      report, ended ? std::vector<slip>{completed(map)} : as_it_stands(map, refused), standing);
  const mended_reading& as_it_is = standing[static_cast<size_t>(standing_best)];

  // Every slip at the refused line, and the mends the guess at it stands for. Where the guess
  // reads as well as the best slip, it is the guess that is noted. A file that a Ctrl-Z byte
  // ended early holds no slip of its lines.
  std::vector<slip> slips = mends_of(report, g, refused);
  const int guessed = static_cast<int>(slips.size());
  if (!ended || !map.ctrl_z) {
    std::vector<slip> more = slips_at(map, refused);
    slips.insert(slips.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
  }
  std::vector<mended_reading> readings;
  int best = best_of(report, slips, readings);
  for (int k = 0; k < guessed && best >= guessed; ++k)
    if (reads_as_well(readings[static_cast<size_t>(k)], readings[static_cast<size_t>(best)]))
      best = k;
  if (best >= 0 && reads_better(readings[static_cast<size_t>(best)], as_it_is)) {
    report.problems.push_back(slips[static_cast<size_t>(best)].note);
    add_problems(report, readings[static_cast<size_t>(best)]);
    return;
  }
  // No slip explains the refusal better than the file as it stands.
  if (!ended) read_in_place(report);
  if (ended) {
    add_problems(report, as_it_is, refused);
  } else if (g.kind == GUESS_NONE) {
    add_problems(report, as_it_is);
  } else {
    follow_refusal(report, nullptr);
    add_problems(report, as_it_is, refused);
  }
}
