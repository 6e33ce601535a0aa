// The search tries answers through the questionnaire (trials.h) until a run writes exactly the
// file's sides, then types the comment lines through the comment entry, then writes the
// result and compares it with the file line by line. What does not match is named as it stands.

#include "answers/answers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "check/trials.h"
#include "commands/comment_entry.h"
#include "commands/questionnaire_run.h"
#include "file/kem_writer.h"
#include "model/code_names.h"
#include "model/program_identity.h"

namespace {

// The buffer values as kemforge writes them: the signed reading of their 16 bits.
std::string buffer_text(const uint16_t values[15]) {
  std::string text;
  for (int i = 0; i < 15; ++i)
    text += (i > 0 ? " " : "") + std::to_string(buffer_value_signed(values[i]));
  return text;
}

// A line of the file as it stands, without the blanks around it, for quoting.
std::string trimmed(std::string_view line) {
  size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "";
  size_t end = line.find_last_not_of(" \t");
  return std::string(line.substr(begin, end - begin + 1));
}

// The fields in which two sides differ, as "name: the file has X, ... Y".
std::vector<std::string> differences(const kem_side_info& file, const std::string& file_buffers,
                                     const kem_side_info& written) {
  std::vector<std::string> found;
  auto compare = [&](const char* name, const std::string& a, const std::string& b) {
    if (a != b)
      found.push_back(std::string(name) + ": the file has " + a +
                      ", the nearest description the questionnaire writes has " + b);
  };
  compare("program identifier", identifier_text(file.progid), identifier_text(written.progid));
  if (memcmp(file.buffer_vals, written.buffer_vals, sizeof file.buffer_vals) != 0)
    compare("buffer values", excerpt(file_buffers), excerpt(buffer_text(written.buffer_vals)));
  int file_figures[PARAMETER_FIGURES], written_figures[PARAMETER_FIGURES];
  parameter_figures(file, file_figures);
  parameter_figures(written, written_figures);
  for (int k = 0; k < PARAMETER_FIGURES; ++k)
    compare(parameter_names[k], std::to_string(file_figures[k]),
            std::to_string(written_figures[k]));
  return found;
}

// The way of answering a side that comes nearest to it: fewest fields apart. Between ways as
// near, one that gives the file's identifier wins: the identifier tells the platform (a
// Protodeck's is fixed), so a figure edited to what another platform writes is named, not the
// identifier of that other platform.
struct nearest {
  std::vector<std::string> fields;
  bool same_identifier = false;
  bool any = false;
};

void note_nearest(nearest& best, const kem_side_info& file, const std::string& file_buffers,
                  const kem_side_info& written) {
  std::vector<std::string> fields = differences(file, file_buffers, written);
  const bool same_identifier = memcmp(file.progid, written.progid, sizeof file.progid) == 0;
  if (!best.any || fields.size() < best.fields.size() ||
      (fields.size() == best.fields.size() && same_identifier && !best.same_identifier)) {
    best.fields = fields;
    best.same_identifier = same_identifier;
    best.any = true;
  }
}

// What the writer writes, split into lines as it comes, CRs dropped: those from line `from`
// (counted from 1) on.
struct written_line_collector {
  std::vector<std::string>& lines;
  int from;
  int number = 1;
  std::string line;
  // Where a file is given, each of those lines is compared with the file's line at_file (then
  // the next) as it is made, and only the first that differs is kept, its file line in differs:
  // a million comment lines are compared without being held.
  const line_map* map = nullptr;
  int at_file = 0;
  int differs = 0;
};

void keep_written(written_line_collector& collector) {
  if (collector.map == nullptr) {
    collector.lines.push_back(collector.line);
    return;
  }
  const int n = collector.at_file++;
  if (collector.differs != 0) return;
  if (n <= collector.map->count() && collector.map->line(n) == collector.line) return;
  collector.differs = n;
  collector.lines.push_back(collector.line);
}

void collect_written(void* context, const char* bytes, size_t length) {
  written_line_collector& collector = *static_cast<written_line_collector*>(context);
  // The writer ends each line on its own; the line is then whole.
  if (length == 2 && bytes[0] == '\r' && bytes[1] == '\n') {
    if (collector.number++ >= collector.from) keep_written(collector);
    collector.line.clear();
    return;
  }
  // Taken a run at a time between the CRs and line ends: a comment line is one run.
  const char* const end = bytes + length;
  while (bytes < end) {
    const void* line_end = memchr(bytes, '\n', static_cast<size_t>(end - bytes));
    const char* stop = line_end != nullptr ? static_cast<const char*>(line_end) : end;
    if (const void* cr = memchr(bytes, '\r', static_cast<size_t>(stop - bytes)); cr != nullptr)
      stop = static_cast<const char*>(cr);
    collector.line.append(bytes, static_cast<size_t>(stop - bytes));
    if (stop == end) return;
    if (*stop == '\n') {
      if (collector.number++ >= collector.from) keep_written(collector);
      collector.line.clear();
    }
    bytes = stop + 1;
  }
}

// What kemforge writes for the description, handed to the collector as the writer makes it:
// no file is written.
void write_lines(const kem_info& info, written_line_collector& collector) {
  write_kem_text({nullptr, collect_written, &collector}, "NAME.KEM", info, prog_name, prog_ver_maj,
                 prog_ver_min, kem_version);
}

// The lines kemforge writes for the description, CRs dropped, from line `from` (counted from
// 1) on.
void written_lines(const kem_info& info, int from, std::vector<std::string>& lines) {
  lines.clear();
  written_line_collector collector = {lines, from, 1, ""};
  write_lines(info, collector);
}

// Compares what kemforge writes with the file's lines from line `first` on: written[0] with line
// first. With whole_file, the file must end where the written lines end. Returns false after
// noting the first difference, unless changed is given: a line both hold in other forms is then
// noted there, and the comparison goes on.
bool same_lines(const std::vector<std::string>& written, const line_map& map, int first,
                bool whole_file, std::vector<std::string>& reasons,
                std::vector<std::string>* changed = nullptr) {
  const int last_written = first + static_cast<int>(written.size()) - 1;
  const int last = whole_file && map.count() > last_written ? map.count() : last_written;
  for (int n = first; n <= last; ++n) {
    const bool in_file = n <= map.count(), in_written = n <= last_written;
    const std::string_view found = map.line(n);
    const std::string_view wanted =
        in_written ? std::string_view(written[static_cast<size_t>(n - first)]) : std::string_view();
    if (in_file && in_written && found == wanted) continue;
    if (in_file && in_written && changed != nullptr) {
      changed->push_back(std::to_string(n) + ": kemforge writes \"" + excerpt(wanted) +
                         "\" where the file has \"" + excerpt(found) + "\"");
      continue;
    }
    std::string where = "line " + std::to_string(n);
    if (!in_written)
      reasons.push_back(where + " (\"" + excerpt(found) +
                        "\"): kemforge writes nothing after the comment lines");
    else if (!in_file)
      reasons.push_back(where + ": the file ends where kemforge writes \"" + excerpt(wanted) +
                        "\"");
    else
      reasons.push_back(where + " reads \"" + excerpt(found) + "\" where kemforge writes \"" +
                        excerpt(wanted) + "\"");
    return false;
  }
  return true;
}

// The comment lines as kemforge writes them, compared in batches, so that a file of any number
// of comments takes little memory.
bool same_comment_lines(const kem_info& fixed, const line_map& map,
                        std::vector<std::string>& reasons) {
  constexpr int BATCH = 1024;
  const int first = 12, last = map.count();
  // One batch's blocks, made once: the writer only follows the chain.
  std::vector<text_block> blocks(
      static_cast<size_t>(std::min(BATCH, std::max(last - first + 1, 0))));
  for (int from = first; from <= last; from += BATCH) {
    kem_info written = fixed;
    text_block* chain = nullptr;
    text_block** tail = &chain;
    for (int n = from; n <= last && n < from + BATCH; ++n) {
      text_block* block = &blocks[static_cast<size_t>(n - from)];
      // The line behind its quote, as much of it as the block holds, up to a NUL if one is in it.
      std::string_view text = map.line(n).substr(1);
      text = text.substr(0, std::min(text.size(), sizeof block->text - 1));
      text = text.substr(0, std::min(text.size(), text.find('\0')));
      memcpy(block->text, text.data(), text.size());
      block->text[text.size()] = '\0';
      block->next_p = nullptr;
      *tail = block;
      tail = &block->next_p;
    }
    written.comment_p = chain;
    std::vector<std::string> lines;
    written_line_collector collector = {lines, first, 1, "", &map, from};
    write_lines(written, collector);
    if (collector.differs != 0 && !same_lines(lines, map, collector.differs, false, reasons))
      return false;
  }
  return true;
}

// The comment lines of the file, each a line that kemforge writes for a line typed at the
// comment entry. Notes at most a few of those that cannot be typed, and how many more.
void check_typed_comments(const line_map& map, std::vector<std::string>& reasons) {
  constexpr int QUOTED = 3;
  int refused = 0;
  std::string_view previous;
  bool previous_typed = false;
  for (int n = 12; n <= map.count(); ++n) {
    std::string_view line = map.line(n);
    if (line.empty() || line[0] != '"') {
      reasons.push_back("line " + std::to_string(n) + " (\"" + excerpt(line) +
                        "\") is no comment line: kemforge writes nothing but comment lines "
                        "after line 11");
      return;
    }
    std::string_view text = line.substr(1);
    bool typed =
        n > 12 && text == previous ? previous_typed : comment_types_as_itself(std::string(text));
    previous = text;
    previous_typed = typed;
    if (typed) continue;
    if (++refused <= QUOTED)
      reasons.push_back("line " + std::to_string(n) + " (the comment \"" + excerpt(text) +
                        "\") cannot be typed at the comment entry as it stands" +
                        (text.empty() ? ": an empty line ends the entry" : ""));
  }
  if (refused > QUOTED)
    reasons.push_back("and " + std::to_string(refused - QUOTED) +
                      " more comment lines that cannot be typed");
}

}  // namespace

// The console passes over a byte order mark at the very start of its input only; in kemforge's
// answers the questionnaire's answers always come before the comments, so the comment is typed
// here behind another line, where a byte order mark that opens it is kept as kemforge keeps it.
bool comment_types_as_itself(const std::string& comment) {
  const comment_run run = run_comment_entry("-\n" + comment + "\n\n");
  if (run.sts != 0) throw std::bad_alloc();  // the heap, not the comment, gave out
  return run.lines.size() == 2 && run.lines[1] == comment;
}

bool comment_types_whole(const std::string& comment) {
  const comment_run run = run_comment_entry("-\n" + comment + "\n\n");
  if (run.sts != 0) throw std::bad_alloc();
  if (run.lines.size() < 2) return false;
  size_t at = 0;
  for (size_t k = 1; k < run.lines.size(); ++k) {
    const std::string& piece = run.lines[k];
    if (comment.compare(at, piece.size(), piece) != 0) return false;
    at += piece.size();
  }
  return at == comment.size();
}

answers_result find_answers(const file_report& report, bool normalize) {
  answers_result result = {false, "", {}, {}, {}};
  const kem_info& target = report.info;
  const int num_sides = target.side_b_defined != 0 ? 2 : 1;
  answer_list answers;
  bool platform_found = false;
  nearest near[2];
  const std::string file_buffers[2] = {trimmed(report.map.line(reader_place(report.map, 8).line)),
                                       trimmed(report.map.line(reader_place(report.map, 9).line))};
  {
    trial_session session;
    for (int hw = RTR_HW_MODULE; hw <= RTR_HW_PD301 && answers.empty(); ++hw) {
      answer_list prefix =
          platform_answers_for(hw, target.firmware_type, target.side_info[0].system_rev, num_sides);
      if (prefix.empty()) continue;
      platform_found = true;
      for (const side_path& a : side_paths(prefix, 0, num_sides)) {
        note_nearest(near[0], target.side_info[0], file_buffers[0], a.side);
        if (memcmp(&a.side, &target.side_info[0], sizeof a.side) != 0) continue;
        if (num_sides == 1) {
          if (a.sts == 0) answers = a.answers;
          break;
        }
        for (const side_path& b : side_paths(a.answers, 1, 2)) {
          note_nearest(near[1], target.side_info[1], file_buffers[1], b.side);
          if (b.sts == 0 && memcmp(&b.side, &target.side_info[1], sizeof b.side) == 0) {
            answers = b.answers;
            break;
          }
        }
        if (!answers.empty()) break;
      }
    }
    if (!answers.empty()) check_typed_comments(report.map, result.reasons);
  }

  if (!platform_found) {
    result.reasons.push_back(std::string("no answers to the platform questions give firmware ") +
                             firmware_word(target.firmware_type) + " with firmware revision " +
                             std::to_string(target.side_info[0].system_rev) + " and " +
                             (num_sides == 2 ? "two sides" : "one side"));
    return result;
  }
  if (answers.empty()) {
    for (int s = 0; s < num_sides; ++s) {
      if (!near[s].any) continue;
      for (const std::string& field : near[s].fields)
        result.reasons.push_back(std::string("side ") + (s == 0 ? "A" : "B") + ": " + field);
    }
    if (result.reasons.empty()) result.reasons.push_back("no answers give these sides together");
    return result;
  }
  if (!result.reasons.empty()) return result;

  // Written as kemforge writes it, the description must give the file's own lines.
  kem_info fixed = target;
  fixed.comment_p = nullptr;
  std::vector<std::string> lines;
  written_lines(fixed, 4, lines);
  if (!same_lines(lines, report.map, 4, report.map.count() <= 11, result.reasons,
                  normalize ? &result.changed : nullptr) ||
      !same_comment_lines(fixed, report.map, result.reasons))
    return result;

  result.found = true;
  result.written = lines;
  result.answers = answers_text(answers);
  for (int n = 12; n <= report.map.count(); ++n) {
    result.answers.append(report.map.line(n).substr(1));
    result.answers += "\n";
  }
  result.answers += "\n";
  return result;
}
