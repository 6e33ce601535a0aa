// Fixes are made where the problem is found, by the room that knows the field, and judged
// here as a whole: a fix is kept only where the lines are read as the file has them.

#include "check/fixes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "check/file_check.h"
#include "check/file_seen.h"
#include "check/mended_file.h"
#include "file/kem_reader.h"
#include "platform/number_scan.h"
#include "platform/safe_output.h"

namespace {

bool is_note_of_a_guess(const check_problem& problem) {
  return problem.note || strcmp(problem.code, "long-line") == 0;
}

// The file's bytes cut into lines, each with its line end ("\n", or nothing for the last).
std::vector<std::string_view> lines_of(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
  return lines;
}

// A line's text and its line end: the CRs before the line feed belong to the end.
std::pair<std::string_view, std::string_view> split_end(std::string_view line) {
  size_t text = line.size();
  if (text > 0 && line[text - 1] == '\n') --text;
  while (text > 0 && line[text - 1] == '\r') --text;
  return {line.substr(0, text), line.substr(text)};
}

std::string hunk_range(size_t first, size_t count) {
  if (count == 1) return std::to_string(first + 1);
  return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

void add_diff_line(std::string& out, char mark, std::string_view line) {
  out += mark;
  out.append(line);
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

}  // namespace

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_figure_part(char c) { return !is_scan_space(c) && c != '\0'; }

check_fix run_fix(const line_map& map, line_place place, bool (*is_part)(char),
                  std::string replacement, std::string what) {
  if (place.line < 1 || place.column < 1) return {};
  const std::string_view line = map.line(place.line);
  size_t first = static_cast<size_t>(place.column - 1);
  while (first < line.size() && is_scan_space(line[first])) ++first;
  size_t end = first;
  while (end < line.size() && is_part(line[end])) ++end;
  if (end == first) return {};
  return {static_cast<int>(first) + 1, static_cast<int>(end - first), std::move(replacement),
          std::move(what)};
}

check_fix span_fix(int first, int last, std::string replacement, std::string what) {
  if (first < 1 || last < first - 1) return {};
  return {first, last - first + 1, std::move(replacement), std::move(what)};
}

void keep_certain_fixes(file_report& report) {
  const line_map& map = report.map;
  bool guessed = false;
  struct taken {
    int line, first, end;
  };
  std::vector<taken> spans;
  for (size_t k = 0; k < report.problems.size(); ++k) {
    check_problem& problem = report.problems[k];
    if (problem.slip) continue;  // its fix was tried on the whole file: see slips_of_taken_file
    if (is_note_of_a_guess(problem)) guessed = true;
    check_fix& fix = problem.fix;
    if (fix.column == 0) continue;
    const bool noted = k + 1 < report.problems.size() && report.problems[k + 1].note;
    const int n = problem.line;
    bool certain =
        !guessed && !noted && n >= 1 && n <= map.count() &&
        line_length(map, n) == map.line(n).size() && pieces_of_line(map, n) == 1 &&
        static_cast<size_t>(fix.column - 1) + static_cast<size_t>(fix.length) <= map.line(n).size();
    const taken span = {n, fix.column, fix.column + fix.length};
    for (const taken& other : spans)
      if (other.line == n && span.first < std::max(other.end, other.first + 1) &&
          other.first < std::max(span.end, span.first + 1))
        certain = false;
    if (certain)
      spans.push_back(span);
    else
      fix = {};
  }
}

namespace {

// How many problems of the code at the line a report holds.
int count_of(const file_report& report, const char* code, int line, bool error) {
  return static_cast<int>(std::count_if(
      report.problems.begin(), report.problems.end(), [code, line, error](const check_problem& p) {
        return !p.note && p.error == error && p.line == line && strcmp(p.code, code) == 0;
      }));
}

}  // namespace

void keep_fixes_that_mend(file_report& report) {
  const line_map& map = report.map;
  const int last = std::min(map.count(), KEM_FIXED_LINES + 1);
  auto tried = [last](const check_problem& problem) {
    return problem.fix.column > 0 && problem.fix.lines == 0 && !problem.slip &&
           problem.line <= last;
  };
  // Most files have no fix to try: they are not copied line by line for nothing.
  if (std::none_of(report.problems.begin(), report.problems.end(), tried)) return;
  std::vector<mended_line> lines = file_as_it_stands(map);
  lines.resize(static_cast<size_t>(std::max(last, 0)));
  std::optional<file_report> before;
  for (check_problem& problem : report.problems) {
    check_fix& fix = problem.fix;
    if (!tried(problem)) continue;
    if (!before) before = check_text(report.name, mended_text(lines, map), false);
    std::vector<mended_line> fixed = lines;
    std::string& text = fixed[static_cast<size_t>(problem.line - 1)].text;
    text.replace(static_cast<size_t>(fix.column - 1), static_cast<size_t>(fix.length),
                 fix.replacement);
    const file_report after = check_text(report.name, mended_text(fixed, map), false);
    bool mends = count_of(after, problem.code, problem.line, problem.error) <
                 count_of(*before, problem.code, problem.line, problem.error);
    for (const check_problem& p : after.problems)
      if (!p.note && (p.error || before->accepted) &&
          count_of(after, p.code, p.line, p.error) > count_of(*before, p.code, p.line, p.error))
        mends = false;
    if (!mends) fix = {};
  }
}

std::vector<const check_problem*> fixes_to_apply(const file_report& report, bool errors_only) {
  std::vector<const check_problem*> fixes;
  for (const check_problem& problem : report.problems)
    if (problem.fix.column > 0 && is_shown(problem, errors_only)) fixes.push_back(&problem);
  return fixes;
}

namespace {

// Line n of the file (with its line end) as out gets it: with the fixes of that line, where the
// line is the one the check read; else as it is.
void add_fixed_line(std::string& out, std::string_view line, int n,
                    const std::vector<const check_problem*>& fixes, const file_report& report,
                    std::vector<const check_problem*>& applied) {
  const auto [text, end] = split_end(line);
  std::vector<const check_problem*> here;
  std::copy_if(fixes.begin(), fixes.end(), std::back_inserter(here),
               [n](const check_problem* p) { return p->line == n; });
  // The line as the check read it, or it is left as it is.
  if (here.empty() || text.find('\r') != std::string_view::npos || text != report.map.line(n)) {
    out.append(line);
    return;
  }
  std::sort(here.begin(), here.end(), [](const check_problem* a, const check_problem* b) {
    return a->fix.column < b->fix.column;
  });
  size_t at = 0;
  for (const check_problem* p : here) {
    const size_t first = static_cast<size_t>(p->fix.column - 1);
    out.append(text.substr(at, first - at));
    out += p->fix.replacement;
    at = first + static_cast<size_t>(p->fix.length);
    applied.push_back(p);
  }
  out.append(text.substr(at));
  out.append(end);
}

}  // namespace

namespace {

bool is_line_fix(const check_problem* p) { return p->fix.lines > 0; }

// Puts in out the lines of a fix of whole lines, if the lines from k on are those the check read
// (else nothing, and false); each new line takes the line end of the first line replaced, the
// last one that of the last line replaced.
bool add_line_fix(std::string& out, const std::vector<std::string_view>& lines, size_t k,
                  const check_problem& p, const line_map& map) {
  const size_t count = static_cast<size_t>(p.fix.lines);
  if (k + count > lines.size()) return false;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view text = split_end(lines[k + i]).first;
    if (text.find('\r') != std::string_view::npos || text != map.line(static_cast<int>(k + i) + 1))
      return false;
  }
  const std::string_view inner_end = split_end(lines[k]).second;
  const std::string_view last_end = split_end(lines[k + count - 1]).second;
  std::string_view rest = p.fix.replacement;
  for (;;) {
    const size_t cut = rest.find('\n');
    out.append(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    out.append(inner_end.empty() ? "\r\n" : inner_end);
    rest.remove_prefix(cut + 1);
  }
  out.append(last_end);
  return true;
}

}  // namespace

std::string apply_fixes(std::string_view bytes, const file_report& report, bool errors_only,
                        std::vector<const check_problem*>& applied) {
  applied.clear();
  const std::vector<const check_problem*> fixes = fixes_to_apply(report, errors_only);
  std::vector<const check_problem*> in_line;
  std::copy_if(fixes.begin(), fixes.end(), std::back_inserter(in_line),
               [](const check_problem* p) { return !is_line_fix(p); });
  std::string out;
  out.reserve(bytes.size());
  const std::vector<std::string_view> lines = lines_of(bytes);
  for (size_t k = 0; k < lines.size(); ++k) {
    const int n = static_cast<int>(k) + 1;
    const auto whole = std::find_if(fixes.begin(), fixes.end(), [n](const check_problem* p) {
      return is_line_fix(p) && p->fix.first == n;
    });
    if (whole != fixes.end() && add_line_fix(out, lines, k, **whole, report.map)) {
      applied.push_back(*whole);
      k += static_cast<size_t>((*whole)->fix.lines) - 1;
      continue;
    }
    add_fixed_line(out, lines[k], n, in_line, report, applied);
  }
  return out;
}

std::string settled_fixes(std::string_view bytes, const file_report& report,
                          const code_selection& selection, bool errors_only) {
  std::vector<const check_problem*> applied;
  std::string fixed = apply_fixes(bytes, report, errors_only, applied);
  for (int pass = 1; pass < FIX_PASSES && !applied.empty(); ++pass) {
    file_report again = check_text(report.name, fixed);
    leave_out_codes(again, selection);
    if (fixes_to_apply(again, errors_only).empty()) break;
    std::string next = apply_fixes(fixed, again, errors_only, applied);
    if (next == fixed) break;
    fixed = std::move(next);
  }
  return fixed;
}

std::string unified_diff(const std::string& name, std::string_view before, std::string_view after) {
  const std::vector<std::string_view> old_lines = lines_of(before);
  const std::vector<std::string_view> new_lines = lines_of(after);
  std::string out;
  if (before == after) return out;
  out = "--- " + name + "\n+++ " + name + "\n";
  constexpr size_t CONTEXT = 3;
  // A fix of whole lines may add or take a line: one hunk, from the first line that differs to
  // the last, with its context.
  if (old_lines.size() != new_lines.size()) {
    const size_t shorter = std::min(old_lines.size(), new_lines.size());
    size_t head = 0;
    while (head < shorter && old_lines[head] == new_lines[head]) ++head;
    size_t tail = 0;
    while (head + tail < shorter &&
           old_lines[old_lines.size() - 1 - tail] == new_lines[new_lines.size() - 1 - tail])
      ++tail;
    const size_t first = head >= CONTEXT ? head - CONTEXT : 0;
    const size_t behind = std::min(tail, CONTEXT);
    const size_t old_end = old_lines.size() - tail + behind;
    const size_t new_end = new_lines.size() - tail + behind;
    out += "@@ -" + hunk_range(first, old_end - first) + " +" + hunk_range(first, new_end - first) +
           " @@\n";
    for (size_t k = first; k < head; ++k) add_diff_line(out, ' ', old_lines[k]);
    for (size_t k = head; k < old_lines.size() - tail; ++k) add_diff_line(out, '-', old_lines[k]);
    for (size_t k = head; k < new_lines.size() - tail; ++k) add_diff_line(out, '+', new_lines[k]);
    for (size_t k = old_lines.size() - tail; k < old_end; ++k)
      add_diff_line(out, ' ', old_lines[k]);
    return out;
  }
  // A fix within lines changes them in place: line i stands for line i.
  const size_t count = old_lines.size();
  size_t i = 0;
  while (i < count) {
    if (old_lines[i] == new_lines[i]) {
      ++i;
      continue;
    }
    // A hunk: from three lines before this change to three after the last change that lies
    // within six lines of the one before it.
    const size_t first = i >= CONTEXT ? i - CONTEXT : 0;
    size_t last_change = i;
    for (size_t k = i + 1; k < count && k <= last_change + 2 * CONTEXT; ++k)
      if (old_lines[k] != new_lines[k]) last_change = k;
    const size_t end = std::min(count, last_change + CONTEXT + 1);
    out +=
        "@@ -" + hunk_range(first, end - first) + " +" + hunk_range(first, end - first) + " @@\n";
    for (size_t k = first; k < end;) {
      if (old_lines[k] == new_lines[k]) {
        add_diff_line(out, ' ', old_lines[k++]);
        continue;
      }
      // A run of changed lines: the old ones, then the new ones, as diff -u shows them.
      size_t run_end = k;
      while (run_end < end && old_lines[run_end] != new_lines[run_end]) ++run_end;
      for (size_t r = k; r < run_end; ++r) add_diff_line(out, '-', old_lines[r]);
      for (size_t r = k; r < run_end; ++r) add_diff_line(out, '+', new_lines[r]);
      k = run_end;
    }
    i = end;
  }
  return out;
}

namespace {

// Opens name for reading as bytes. False, with errno, where it cannot be opened; memory that runs
// out for the stream's buffer is thrown as std::bad_alloc.
bool open_input(const std::string& name, std::ifstream& in) {
  errno = 0;
  in.open(std::filesystem::u8path(name), std::ios::binary);
  if (!in && errno == ENOMEM) throw std::bad_alloc();  // the stream's buffer could not be had
  if (!in) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

}  // namespace

bool read_file_bytes(const std::string& name, std::string& bytes, size_t most) {
  std::ifstream in;
  if (!open_input(name, in)) return false;
  bytes.clear();
  try {
    static char chunk[65536];
    while (in) {
      in.read(chunk, sizeof chunk);
      const size_t got = static_cast<size_t>(in.gcount());
      if (got > most - bytes.size()) {
        errno = EFBIG;
        return false;
      }
      bytes.append(chunk, got);
    }
  } catch (const std::ios_base::failure&) {  // how the stream's buffer reports a failed read
    if (errno == 0) errno = EIO;
    return false;
  }
  if (in.bad()) {
    errno = EIO;
    return false;
  }
  return true;
}

namespace {

// The file to replace for name: itself, or the file a link names, which is the one to mend
// (replacing the link would cut it off). False, with errno, where that cannot be told.
bool replaced_file(const std::string& name, std::string& target) {
  target = name;
  std::error_code failed;
  const std::filesystem::path path = std::filesystem::u8path(name);
  const bool is_link = std::filesystem::is_symlink(path, failed);
  if (failed) {  // whether it is a link is not known: replacing it could cut a link off
    errno = failed.value();
    return false;
  }
  if (is_link) {
    const std::filesystem::path resolved = std::filesystem::canonical(path, failed);
    if (failed) {
      errno = failed.value();
      return false;
    }
    target = resolved.u8string();
  }
  return true;
}

// The fixed file given its name, once on the disk, where the file there is still the one seen
// (always, without seen): FIX_DONE; FIX_CHANGED where another program wrote it; FIX_READ_FAILED
// with errno where it cannot be looked at again; FIX_WRITE_FAILED where the commit failed.
int commit_if_still_seen(safe_output& out, const std::string& target, const file_seen* seen) {
  if (seen == nullptr) return safe_output_commit(out) == 0 ? FIX_DONE : FIX_WRITE_FAILED;
  struct look {
    const std::string& target;
    const file_seen& seen;
    int failure;       // why the file could not be looked at again; 0 where it changed
    bool memory_gone;  // the look ran out of memory
  } context = {target, *seen, 0, false};
  // Nothing may be thrown through the safe writer, which would leave its temporary file: memory
  // that runs out is thrown again once the writer has removed it.
  auto still_there = [](void* c) {
    look& l = *static_cast<look*>(c);
    try {
      const bool still = still_as_seen(l.target, l.seen);
      l.failure = still ? 0 : errno;
      return still;
    } catch (const std::bad_alloc&) {
      l.memory_gone = true;
      return false;
    }
  };
  const int committed = safe_output_commit_if(out, still_there, &context);
  if (context.memory_gone) throw std::bad_alloc();
  if (committed != 2) return committed == 0 ? FIX_DONE : FIX_WRITE_FAILED;
  errno = context.failure;
  return context.failure == 0 ? FIX_CHANGED : FIX_READ_FAILED;
}

}  // namespace

bool replace_file_bytes(const std::string& name, const std::string& bytes) {
  std::string target;
  if (!replaced_file(name, target)) return false;
  safe_output out;
  if (safe_output_open(out, target.c_str()) != 0) return false;
  if (fwrite(bytes.data(), 1, bytes.size(), out.file) != bytes.size()) {
    const int reason = errno;
    safe_output_discard(out);
    errno = reason;
    return false;
  }
  return safe_output_commit(out) == 0;
}

int fix_file_in_place(const std::string& name, const file_report& report, bool errors_only,
                      std::vector<const check_problem*>& applied, const file_seen* seen) {
  applied.clear();
  const std::vector<const check_problem*> fixes = fixes_to_apply(report, errors_only);
  // A fix of whole lines undoes a slip among the first lines of a file that holds little more:
  // the file is read whole and written whole.
  if (std::any_of(fixes.begin(), fixes.end(), is_line_fix)) {
    std::string bytes;
    if (!read_file_bytes(name, bytes)) return FIX_READ_FAILED;
    const std::string fixed = apply_fixes(bytes, report, errors_only, applied);
    if (applied.empty()) return FIX_DONE;
    std::string target;
    safe_output out;
    if (!replaced_file(name, target) || safe_output_open(out, target.c_str()) != 0) {
      applied.clear();
      return FIX_WRITE_FAILED;
    }
    if (fwrite(fixed.data(), 1, fixed.size(), out.file) != fixed.size()) {
      const int reason = errno != 0 ? errno : EIO;
      safe_output_discard(out);
      applied.clear();
      errno = reason;
      return FIX_WRITE_FAILED;
    }
    const int committed = commit_if_still_seen(out, target, seen);
    if (committed != FIX_DONE) applied.clear();
    return committed;
  }
  int last_fixed = 0;  // no line behind the last with a fix needs looking at
  for (const check_problem* p : fixes) last_fixed = std::max(last_fixed, p->line);
  std::ifstream in;
  if (!open_input(name, in)) return FIX_READ_FAILED;
  std::string target;
  safe_output out;
  if (!replaced_file(name, target) || safe_output_open(out, target.c_str()) != 0)
    return FIX_WRITE_FAILED;
  // Lines pass through as they are read; only a line with a fix is held whole, and then only as
  // long as it can still be the line the check read.
  auto give_up = [&out](int failure) {
    const int reason = errno != 0 ? errno : EIO;
    safe_output_discard(out);
    errno = reason;
    return failure;
  };
  std::string held, fixed;
  bool holding = false;  // line n has fixes, and held is all of it so far
  int n = 1;
  auto put = [&out](std::string_view bytes) {
    return fwrite(bytes.data(), 1, bytes.size(), out.file) == bytes.size();
  };
  auto finish_line = [&]() {
    fixed.clear();
    add_fixed_line(fixed, held, n, fixes, report, applied);
    holding = false;
    held.clear();
    return put(fixed);
  };
  try {
    bool line_begins = true;
    while (in) {
      static char chunk[65536];
      in.read(chunk, sizeof chunk);
      std::string_view piece(chunk, static_cast<size_t>(in.gcount()));
      while (!piece.empty()) {
        if (line_begins) {
          line_begins = false;
          holding =
              n <= last_fixed && std::any_of(fixes.begin(), fixes.end(),
                                             [n](const check_problem* p) { return p->line == n; });
        }
        const size_t end = piece.find('\n');
        const size_t length = end == std::string_view::npos ? piece.size() : end + 1;
        const std::string_view part = piece.substr(0, length);
        piece.remove_prefix(length);
        if (holding) {
          held.append(part);
          // Longer than the line the check read and its line end: no fix of it is made.
          if (held.size() > report.map.line(n).size() + 64 && end == std::string_view::npos) {
            holding = false;
            if (!put(held)) return give_up(FIX_WRITE_FAILED);
            held.clear();
          }
        } else if (!put(part)) {
          return give_up(FIX_WRITE_FAILED);
        }
        if (end == std::string_view::npos) continue;
        if (holding && !finish_line()) return give_up(FIX_WRITE_FAILED);
        ++n;
        line_begins = true;
      }
    }
    if (holding && !finish_line()) return give_up(FIX_WRITE_FAILED);
  } catch (const std::ios_base::failure&) {  // how the stream's buffer reports a failed read
    return give_up(FIX_READ_FAILED);
  } catch (const std::bad_alloc&) {  // memory ran out: the temporary file goes, the file stays
    safe_output_discard(out);
    throw;
  }
  if (in.bad()) {
    errno = EIO;
    return give_up(FIX_READ_FAILED);
  }
  if (applied.empty()) {
    safe_output_discard(out);
    return FIX_DONE;
  }
  // Closed first: Windows replaces no file that is still open.
  in.close();
  const int committed = commit_if_still_seen(out, target, seen);
  if (committed != FIX_DONE) applied.clear();
  return committed;
}
