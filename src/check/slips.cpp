// The slips a hand edit makes most, tried where the reader refused a line. A line that went
// missing is put back as each line of its kind that could have stood there: the file's own
// lines of that form, a one-sided file's '*', or what CREATE writes by default. Two lines that
// hold one between them are joined again, by a blank or, for a line broken inside a word, by
// nothing; a line that holds two is cut where one field of text ends and the next begins.

#include "check/slips.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "check/file_check.h"
#include "check/fixes.h"
#include "check/verdict.h"
#include "file/kem_reader.h"
#include "file/kem_values.h"
#include "file/kem_writer.h"
#include "model/program_identity.h"
#include "platform/number_scan.h"
#include "platform/text_stream.h"

namespace {

// How far above the refused line a slip may be: the notice, time and empty lines read any text,
// and a one-sided file's side B lines are not read, so a slip there shows a few lines later.
constexpr int SLIP_REACH = 3;

void collect_line(void* context, const char* bytes, size_t length) {
  auto& lines = *static_cast<std::vector<std::string>*>(context);
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\r') continue;
    if (bytes[i] == '\n')
      lines.emplace_back();
    else
      lines.back() += bytes[i];
  }
}

// The fixed lines CREATE writes for a two-sided description of defaults, from line 1.
const std::vector<std::string>& default_lines() {
  static std::vector<std::string> lines;
  if (!lines.empty()) return lines;
  kem_info info = {};
  fill_kem_defaults(info);
  info.firmware_type = FLEXIBLE;
  info.side_b_defined = 1;
  lines.emplace_back();
  write_kem_text({nullptr, collect_line, &lines}, "NAME.KEM", info, prog_name, prog_ver_maj,
                 prog_ver_min, kem_version);
  return lines;
}

// Has the text the form of the fixed line `kind`, as far as the reader tells lines apart?
bool has_form_of(int kind, const std::string& text) {
  uint8_t progid[8];
  switch (kind) {
    case 6:
    case 7:
      return progid_end(text.c_str(), progid) != nullptr;
    case 8:
    case 9:
      return count_values(text) == 15;
    case 10:
    case 11:
      return count_values(text) == 7;
    default:
      return false;
  }
}

void add_unique(std::vector<std::string>& texts, const std::string& text) {
  if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
}

// Each text that could stand as the fixed line `kind` of this file.
std::vector<std::string> stand_ins(const line_map& map, int kind) {
  std::vector<std::string> texts;
  if (kind >= 2 && kind <= 4) return {""};
  if (kind == 1) return {default_lines()[0]};
  if (kind == 5) return {"FLEXIBLE", "REPEATER"};
  if (kind == 7 || kind == 9 || kind == 11) texts.emplace_back("*");
  for (int n = 5; n <= KEM_FIXED_LINES && n <= map.count(); ++n) {
    const std::string text(map.line(n));
    if (has_form_of(kind, text)) add_unique(texts, text);
  }
  const std::vector<std::string>& written = default_lines();
  if (kind >= 1 && static_cast<size_t>(kind) <= written.size())
    add_unique(texts, written[kind - 1]);
  return texts;
}

slip unmended(const line_map& map) {
  slip s;
  s.lines = file_as_it_stands(map);
  return s;
}

check_problem note_at(int line, const std::string& text, const char* code) {
  check_problem note = {false, line, 0, text, code};
  note.note = true;
  return note;
}

// What a line read as `kind` holds, for a note on a line broken in two.
std::string whole_of(int kind) {
  if (kind == 8 || kind == 9) return format_message("the 15 values of %s", line_name(kind));
  if (kind == 10 || kind == 11) return format_message("the 7 figures of %s", line_name(kind));
  return line_name(kind);
}

// The lines at and at + 1 joined, by a blank or by nothing as glue.
slip broken_at(const line_map& map, int at, const char* glue) {
  slip s = unmended(map);
  mended_line& first = s.lines[static_cast<size_t>(at - 1)];
  const std::string second(map.line(at + 1));
  first.text += glue;
  first.joined_at = static_cast<int>(first.text.size()) + 1;
  first.text += second;
  s.lines.erase(s.lines.begin() + at);
  s.note = note_at(at,
                   format_message("lines %d and %d together hold %s: one line broken in two?", at,
                                  at + 1, whole_of(at).c_str()),
                   "line-broken");
  return s;
}

// The line `at` cut where its text from `column` (from 1) on begins.
slip run_together_at(const line_map& map, int at, int column) {
  slip s = unmended(map);
  mended_line& first = s.lines[static_cast<size_t>(at - 1)];
  mended_line second = {first.text.substr(static_cast<size_t>(column - 1)), at, column - 1, 0};
  first.text.resize(static_cast<size_t>(column - 1));
  s.lines.insert(s.lines.begin() + at, second);
  s.note = note_at(at,
                   format_message("line %d holds two lines run together: %s, and from column %d "
                                  "%s",
                                  at, line_name(at), column, line_name(at + 1)),
                   "lines-run-together");
  return s;
}

// Where a line may have been two: each column at which a field of text begins behind another,
// and each '*' or '"' that follows text directly.
std::vector<int> cuts_of(std::string_view text) {
  std::vector<int> columns;
  for (size_t i = 1; i < text.size(); ++i) {
    const bool blank_before = is_scan_space(text[i - 1]), blank = is_scan_space(text[i]);
    if ((blank_before && !blank) || (!blank_before && (text[i] == '*' || text[i] == '"')))
      columns.push_back(static_cast<int>(i) + 1);
  }
  return columns;
}

}  // namespace

std::vector<slip> missing_before(const line_map& map, int at) {
  std::vector<slip> slips;
  for (const std::string& text : stand_ins(map, at)) {
    slip s = unmended(map);
    s.lines.insert(s.lines.begin() + (at - 1), mended_line{text, 0, 0, 0});
    s.note = note_at(at,
                     format_message("%s seems to be missing: line %d reads as %s", line_name(at),
                                    at, line_name(at + 1)),
                     "line-missing-above");
    slips.push_back(std::move(s));
  }
  return slips;
}

slip without_line(const line_map& map, int at) {
  slip s = unmended(map);
  s.lines.erase(s.lines.begin() + (at - 1));
  const bool repeats = at > 1 && map.line(at) == map.line(at - 1);
  const std::string without =
      format_message("without it, line %d reads as %s", at + 1, line_name(at));
  s.note = note_at(
      at,
      repeats ? format_message("line %d repeats line %d and seems to be a line too "
                               "many: %s",
                               at, at - 1, without.c_str())
              : format_message("line %d seems to be a line too many: %s", at, without.c_str()),
      "line-too-many");
  return s;
}

slip with_lines_swapped(const line_map& map, int a, int b) {
  slip s = unmended(map);
  std::swap(s.lines[static_cast<size_t>(a - 1)], s.lines[static_cast<size_t>(b - 1)]);
  s.note = note_at(a,
                   format_message("lines %d and %d seem to be swapped: line %d reads as %s, and "
                                  "line %d as %s",
                                  a, b, a, line_name(b), b, line_name(a)),
                   "lines-swapped");
  return s;
}

slip completed(const line_map& map) {
  slip s = unmended(map);
  for (int kind = map.count() + 1; kind <= KEM_FIXED_LINES; ++kind) {
    const bool one_sided = s.lines.size() >= 7 && s.lines[6].text == "*";
    std::string text;
    if (kind == 7 || ((kind == 9 || kind == 11) && one_sided))
      text = "*";
    else if (kind >= 5)
      text = stand_ins(map, kind).back();
    s.lines.push_back({text, 0, 0, 0});
  }
  return s;
}

std::vector<slip> as_it_stands(const line_map& map, int refused) {
  std::vector<slip> slips;
  for (const std::string& text : stand_ins(map, refused)) {
    slip s = unmended(map);
    s.lines[static_cast<size_t>(refused - 1)].text = text;
    s.dropped = refused;
    slips.push_back(std::move(s));
  }
  return slips;
}

std::vector<slip> slips_at(const line_map& map, int refused) {
  std::vector<slip> slips;
  const auto append = [&slips](std::vector<slip>&& more) {
    slips.insert(slips.end(), std::make_move_iterator(more.begin()),
                 std::make_move_iterator(more.end()));
  };
  const int count = map.count();
  const int first = std::max(1, refused - SLIP_REACH);
  // A line that repeats the one before it is the likeliest line too many.
  for (int at = refused; at > first; --at)
    if (at <= count && map.line(at) == map.line(at - 1)) slips.push_back(without_line(map, at));
  for (int at = refused; at >= first; --at) {
    append(missing_before(map, at));
    if (at + 1 <= count) {
      // Joined, two lines the reader would take in two pieces are no line of the file's. An
      // editor that breaks a line at a blank may keep it or not; one that breaks it in a word
      // keeps every character. A part that is blank makes no broken line: joined, it is the
      // other part.
      const std::string_view text = map.line(at), next = map.line(at + 1);
      const auto blank = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), is_scan_space);
      };
      if (!blank(text) && !blank(next) && text.size() + 1 + next.size() < TEXT_LINE_SIZE - 1) {
        slips.push_back(broken_at(map, at, " "));
        const bool blank_kept = is_scan_space(text.back()) || is_scan_space(next.front());
        if (!blank_kept) slips.push_back(broken_at(map, at, ""));
      }
      slips.push_back(with_lines_swapped(map, at, at + 1));
    }
    if (at <= count) slips.push_back(without_line(map, at));
    if (at <= count && at < KEM_FIXED_LINES) {
      const std::vector<int> cuts = cuts_of(map.line(at));
      std::transform(cuts.begin(), cuts.end(), std::back_inserter(slips),
                     [&map, at](int column) { return run_together_at(map, at, column); });
    }
  }
  return slips;
}

int misplaced_lines(const std::vector<mended_line>& lines) {
  int misplaced = 0;
  for (size_t k = 1; k < 4 && k < lines.size(); ++k) {
    const std::string& text = lines[k].text;
    kem_info any = {};
    int values = 0;
    if (read_fixed_line(5, text.c_str(), any, values) == KEM_READ_ACCEPTED ||
        has_form_of(6, text) || has_form_of(8, text) || has_form_of(10, text) ||
        text.find("KEM Version") != std::string::npos)
      ++misplaced;
  }
  return misplaced;
}

// ---- a file the reader takes ----

namespace {

// A file longer than this is not read again for each slip: its slips are left unnamed.
constexpr int MOST_LINES_TRIED = 200;

// The lines a hand edit's slip moves: from the empty line to the first line behind the fixed
// lines (a line repeated there, or one gone from there).
constexpr int FIRST_MOVED = 4;
constexpr int LAST_MOVED = KEM_FIXED_LINES + 1;

check_problem slip_note(int line, const std::string& message, const char* code, check_fix fix) {
  check_problem note = note_at(line, message, code);
  note.slip = true;
  note.fix = std::move(fix);
  return note;
}

// A fix that puts text in the place of the file's lines first to first + count - 1.
check_fix lines_fix(int first, int count, std::string text, std::string what) {
  check_fix fix;
  fix.column = 1;
  fix.first = first;
  fix.lines = count;
  fix.replacement = std::move(text);
  fix.what = std::move(what);
  return fix;
}

std::string text_of(const line_map& map, int n) { return std::string(map.line(n)); }

bool has_fixed_form(const std::string& text) {
  kem_info any = {};
  int values = 0;
  return text == "*" || has_form_of(6, text) || has_form_of(8, text) || has_form_of(10, text) ||
         read_fixed_line(5, text.c_str(), any, values) == KEM_READ_ACCEPTED;
}

// A line too many.
void add_lines_too_many(const line_map& map, std::vector<slip>& slips) {
  const int count = map.count();
  // A line that repeats the one before it first: of the lines that read the same, it is the one
  // to delete.
  std::vector<int> too_many;
  for (int at = FIRST_MOVED + 1; at <= LAST_MOVED && at <= count; ++at)
    if (map.line(at) == map.line(at - 1)) too_many.push_back(at);
  // Any other line only where it has the form of a fixed line: a line of text, such as a comment
  // that lost its quote, is not one to delete.
  for (int at = FIRST_MOVED + 1; at <= LAST_MOVED && at <= count; ++at)
    if (map.line(at) != map.line(at - 1) && has_fixed_form(text_of(map, at)))
      too_many.push_back(at);
  for (const int at : too_many) {
    slip s = without_line(map, at);
    const bool repeats = map.line(at) == map.line(at - 1);
    s.repeats = repeats;
    s.note =
        slip_note(at,
                  repeats ? format_message("line %d repeats line %d: delete it", at, at - 1)
                          : format_message("line %d seems to be a line too many: delete it", at),
                  "line-too-many",
                  lines_fix(at - 1, 2, text_of(map, at - 1),
                            repeats ? format_message("delete the repeated line %d", at)
                                    : format_message("delete line %d", at)));
    slips.push_back(std::move(s));
  }
}

// Two neighbouring lines swapped.
void add_swapped_lines(const line_map& map, std::vector<slip>& slips) {
  const int count = map.count();
  for (int at = FIRST_MOVED; at < LAST_MOVED && at + 1 <= count; ++at) {
    if (map.line(at) == map.line(at + 1)) continue;
    slip s = with_lines_swapped(map, at, at + 1);
    s.note = slip_note(
        at, format_message("lines %d and %d seem to be swapped: swap them back", at, at + 1),
        "lines-swapped",
        lines_fix(at, 2, text_of(map, at + 1) + "\n" + text_of(map, at),
                  format_message("swap lines %d and %d", at, at + 1)));
    slips.push_back(std::move(s));
  }
}

// A line missing before line at (or behind the last).
void add_missing_lines(const line_map& map, std::vector<slip>& slips) {
  const int count = map.count();
  for (int at = FIRST_MOVED + 1; at <= LAST_MOVED && at <= count + 1; ++at) {
    for (slip& s : missing_before(map, at)) {
      const std::string& put = s.lines[static_cast<size_t>(at - 1)].text;
      const std::string message = format_message("%s seems to be missing: put \"%s\" in as line %d",
                                                 line_name(at), excerpt(put).c_str(), at);
      const std::string what = format_message("put \"%s\" in as line %d", excerpt(put).c_str(), at);
      s.note =
          slip_note(at, message, "line-missing-above",
                    at <= count ? lines_fix(at, 1, put + "\n" + text_of(map, at), what)
                                : lines_fix(at - 1, 1, text_of(map, at - 1) + "\n" + put, what));
      slips.push_back(std::move(s));
    }
  }
}

// A line broken in two: line at and the next joined again, with a blank or without.
void add_broken_lines(const line_map& map, std::vector<slip>& slips) {
  const int count = map.count();
  for (int at = FIRST_MOVED + 1; at < LAST_MOVED && at + 1 <= count; ++at) {
    const std::string_view text = map.line(at), next = map.line(at + 1);
    const auto blank = [](std::string_view part) {
      return std::all_of(part.begin(), part.end(), is_scan_space);
    };
    if (blank(text) || blank(next) || text.size() + 1 + next.size() >= TEXT_LINE_SIZE - 1) continue;
    const bool blank_kept = is_scan_space(text.back()) || is_scan_space(next.front());
    for (const char* glue : {" ", ""}) {
      if (*glue == '\0' && blank_kept) continue;
      slip s = broken_at(map, at, glue);
      s.note = slip_note(at,
                         format_message("lines %d and %d together hold %s: join them", at, at + 1,
                                        whole_of(at).c_str()),
                         "line-broken",
                         lines_fix(at, 2, text_of(map, at) + glue + text_of(map, at + 1),
                                   format_message("join lines %d and %d", at, at + 1)));
      slips.push_back(std::move(s));
    }
  }
}

// Two lines run together on line at: broken again where the second may begin.
void add_lines_run_together(const line_map& map, std::vector<slip>& slips) {
  const int count = map.count();
  for (int at = FIRST_MOVED + 1; at < LAST_MOVED && at <= count; ++at) {
    const std::string text = text_of(map, at);
    for (const int column : cuts_of(text)) {
      slip s = run_together_at(map, at, column);
      // The blank an editor puts between the lines joined goes with the join; a buffer line
      // keeps the blank behind its last value that kemforge writes.
      std::string first = text.substr(0, static_cast<size_t>(column - 1));
      if (at != 8 && at != 9)
        while (!first.empty() && is_scan_space(first.back())) first.pop_back();
      s.lines[static_cast<size_t>(at - 1)].text = first;
      s.note = slip_note(
          at,
          format_message("line %d holds two lines run together: %s, and from column %d %s: "
                         "break it there",
                         at, line_name(at), column, line_name(at + 1)),
          "lines-run-together",
          lines_fix(at, 1, first + "\n" + text.substr(static_cast<size_t>(column - 1)),
                    format_message("break line %d before column %d", at, column)));
      slips.push_back(std::move(s));
    }
  }
}

// The slips whose undoing is tried on a file JOIN takes, in the order they are weighed.
void add_taken_slips(const line_map& map, std::vector<slip>& slips) {
  for (void (*add)(const line_map&, std::vector<slip>&) :
       {add_lines_too_many, add_swapped_lines, add_missing_lines, add_broken_lines,
        add_lines_run_together})
    add(map, slips);
}

// Each identifier on line 6 or 7 with one of its hex digits typed as another.
void add_mistyped_digits(const line_map& map, std::vector<slip>& slips) {
  static const char digits[] = "0123456789ABCDEF";
  for (int at = 6; at <= 7 && at <= map.count(); ++at) {
    const std::string text = text_of(map, at);
    uint8_t progid[8];
    const char* end = progid_end(text.c_str(), progid);
    if (end == nullptr) continue;
    const size_t length = static_cast<size_t>(end - text.c_str());
    int byte = 0;
    for (size_t k = 0; k < length; ++k) {
      if (!is_hex_digit(text[k])) {
        if (text[k] == ':') ++byte;
        continue;
      }
      const size_t first = k > 0 && is_hex_digit(text[k - 1]) ? k - 1 : k;
      for (const char digit : std::string_view(digits, 16)) {
        if (digit == static_cast<char>(toupper(static_cast<unsigned char>(text[k])))) continue;
        std::string typed = text;
        typed[k] = digit;
        // Only a digit that took the identifier off its platform's own: a Protodeck router's
        // identifiers are the platform's, where a router module's may be any.
        uint8_t undone[8];
        progid_end(typed.c_str(), undone);
        if (hw_type_from_progid(undone) == RTR_HW_MODULE ||
            hw_type_from_progid(undone) == hw_type_from_progid(progid))
          continue;
        const std::string was = text.substr(first, 2), now = typed.substr(first, 2);
        slip s = unmended(map);
        s.lines[static_cast<size_t>(at - 1)].text = typed;
        check_fix fix = span_fix(static_cast<int>(first) + 1, static_cast<int>(first) + 2, now,
                                 format_message("set identifier byte %d to %s", byte, now.c_str()));
        s.note = slip_note(at,
                           format_message("byte %d of %s seems mistyped: with %s for %s, the "
                                          "file reads without a problem",
                                          byte, line_name(at), now.c_str(), was.c_str()),
                           "digit-mistyped", fix);
        slips.push_back(std::move(s));
      }
    }
  }
}

// The errors and warnings of a report.
size_t problem_count(const file_report& report) {
  return static_cast<size_t>(std::count_if(report.problems.begin(), report.problems.end(),
                                           [](const check_problem& p) { return !p.note; }));
}

// Does JOIN's reader take the text? Asked first of each undoing, as most are refused at once and
// a refused file's check is the dearest.
bool reader_takes(const std::string& text) {
  auto in = std::make_unique<text_stream>();  // its buffer is large for the stack
  text_stream_attach_bytes(*in, text.data(), text.size());
  kem_info info = {};
  kem_read_stop stop = {};
  int version = 0;
  const bool taken = read_kem_stream(info, *in, version, stop, false) == 0;
  text_stream_close(*in);
  return taken;
}

}  // namespace

std::vector<slip> slips_in_taken_file(const line_map& map) {
  std::vector<slip> slips;
  add_taken_slips(map, slips);
  add_mistyped_digits(map, slips);
  return slips;
}

void name_slip_of_taken_file(file_report& report) {
  const line_map& map = report.map;
  if (!report.accepted || !has_warnings(report) || map.cut_short || map.lines_counted > 0 ||
      map.ctrl_z || map.count() > MOST_LINES_TRIED)
    return;
  for (int n = 1; n <= KEM_FIXED_LINES && n <= map.count(); ++n)
    if (pieces_of_line(map, n) > 1 || map.line(n).find('\r') != std::string_view::npos) return;
  std::vector<std::string> clean;
  std::set<std::string> tried;
  check_problem named = {}, other = {};
  std::vector<slip> slips = slips_in_taken_file(map);
  // The repeated lines come first: a line that repeats the one before it, taken away, explains
  // the file better than any other slip.
  bool repeat_found = false;
  size_t fewest = SIZE_MAX;  // the fewest problems a file with a slip undone holds
  for (const slip& s : slips) {
    if (repeat_found && !s.repeats) break;
    std::string text = mended_text(s.lines, map);
    if (!tried.insert(text).second || !reader_takes(text)) continue;  // read so already, or refused
    const file_report mended = check_text(report.name, text, false);
    if (!mended.accepted) continue;
    if (!mended.problems.empty()) {
      fewest = std::min(fewest, problem_count(mended));
      continue;
    }
    clean.push_back(std::move(text));
    if (clean.size() == 1) {
      named = s.note;
      repeat_found = s.repeats;
    } else {
      other = s.note;
      break;
    }
  }
  // The fixes the warnings carry may be the way back themselves: then they are said as they are.
  std::vector<const check_problem*> applied;
  const std::string fixed =
      apply_fixes(mended_text(file_as_it_stands(map), map), report, false, applied);
  if (clean.empty()) {
    // No slip undone leaves the file without a problem; but where one leaves fewer than the
    // fixes do, the slip explains the file better, and the fixes are no longer sure.
    if (!applied.empty() && fewest < problem_count(check_text(report.name, fixed, false)))
      for (check_problem& p : report.problems) p.fix = {};
    return;
  }
  if (!applied.empty() && std::find(clean.begin(), clean.end(), fixed) != clean.end()) return;
  if (clean.size() > 1) {
    // More than one way back: both are named, neither is certain, and no fix is.
    for (check_problem& p : report.problems) p.fix = {};
    const auto head = [](const std::string& message) {
      return message.substr(0, message.find(": "));
    };
    check_problem either = named;
    either.message = format_message("%s, or %s: undoing either leaves the file without a problem",
                                    head(named.message).c_str(), head(other.message).c_str());
    either.fix = {};
    report.problems.insert(report.problems.begin(), std::move(either));
    return;
  }
  // The slip's note stands for every warning: undone, the file has none.
  report.explained = std::move(report.problems);
  sort_problems(report.explained);
  for (check_problem& p : report.explained) p.fix = {};
  report.problems.clear();
  report.problems.push_back(std::move(named));
}
