// The report in words, as compilers print their diagnostics, so that editors and terminals
// show kemcheck's problems as they show a compiler's.

#include "report/report_text.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "model/code_names.h"
#include "platform/report_stream.h"
#include "report/explain.h"

namespace {

// Terminal colours, as compilers use them: the place in bold, errors red, warnings magenta,
// the caret green.
const char* const BOLD = "\033[1m";
const char* const RED = "\033[1;31m";
const char* const MAGENTA = "\033[1;35m";
const char* const GREEN = "\033[1;32m";
const char* const RESET = "\033[0m";

// The line a problem concerns, as far as kemcheck kept it, and a caret under its column:
//     5 | FLEX
//       | ^
// A long line is shown around the column; a control byte is shown escaped and a tab as a
// space (append_shown), and the caret is placed by the columns they take, so that it stays
// under its character.
void print_source(const line_map& map, const check_problem& problem, bool color, FILE* out) {
  if (problem.line < 1 || problem.line > map.count()) return;
  constexpr size_t SHOWN = 100;
  const std::string_view line = map.line(problem.line);
  const size_t column = problem.column > 0 ? static_cast<size_t>(problem.column - 1) : 0;
  size_t from = 0;
  if (line.size() > SHOWN && column > SHOWN / 2) from = std::min(column - SHOWN / 2, line.size());
  const std::string_view part = line.substr(from, SHOWN);
  std::string text = from > 0 ? "..." : "";
  size_t caret = text.size();
  for (size_t i = 0; i < part.size();) {
    const bool before = from + i < column;
    const int width = append_shown(text, part, i, true);
    if (before) caret += static_cast<size_t>(width);
  }
  if (from + part.size() < line.size()) text += "...";
  const std::string number = std::to_string(problem.line);
  stream_print(out, " %s | %s\n", number.c_str(), text.c_str());
  if (problem.column > 0)
    stream_print(out, " %s | %*s%s^%s\n", std::string(number.size(), ' ').c_str(),
                 static_cast<int>(caret), "", color ? GREEN : "", color ? RESET : "");
}

// FILE:LINE:COLUMN: as compilers print it, so that editors jump to the place; the column is left
// out where the problem is the line's as a whole, the line where it is the file's. The kind of
// problem closes the line, in brackets.
void print_problem(const file_report& report, const check_problem& problem, bool color,
                   bool one_line, FILE* out) {
  std::string place = shown_text(report.name) + ":";
  if (problem.line > 0) place += std::to_string(problem.line) + ":";
  if (problem.line > 0 && problem.column > 0) place += std::to_string(problem.column) + ":";
  const char* severity = severity_word(problem);
  const std::string code = problem.code[0] != '\0' ? std::string(" [") + problem.code + "]" : "";
  const std::string message = shown_text(problem.message);  // it may quote the file
  if (color)
    stream_print(out, "%s%s%s %s%s:%s %s%s\n", BOLD, place.c_str(), RESET,
                 problem.error  ? RED
                 : problem.note ? BOLD
                                : MAGENTA,
                 severity, RESET, message.c_str(), code.c_str());
  else
    stream_print(out, "%s %s: %s%s\n", place.c_str(), severity, message.c_str(), code.c_str());
  if (!problem.note && !one_line)
    print_source(report.map, problem, color, out);  // a note: the line above
}

void print_side(const kem_info& info, int index) {
  const kem_side_info& side = info.side_info[index];
  const char* rate = bit_rate_name(side.bit_rate);
  const char* clock = clock_name(side.clock_rate);
  const char* medium = medium_name(side.medium);
  stream_print(stdout, "  side %c:\n", index == 0 ? 'A' : 'B');
  if (identifier_names_transceiver(info.hw_type)) {
    const char* xcvr = transceiver_name(side.progid[6]);
    stream_print(stdout, "    transceiver:        %s (id %d)\n", xcvr != nullptr ? xcvr : "unknown",
                 side.progid[6]);
  } else {
    stream_print(stdout, "    transceiver:        not recorded (this identifier names none)\n");
  }
  stream_print(stdout, "    bit rate:           %s (code %d)\n", rate != nullptr ? rate : "unknown",
               side.bit_rate);
  stream_print(stdout, "    clock:              %s (code %d)\n",
               clock != nullptr ? clock : "unknown", side.clock_rate);
  stream_print(stdout, "    medium:             %s (code %d)\n",
               medium != nullptr ? medium : "unknown", side.medium);
  stream_print(stdout, "    processor model:    %d\n", side.tavic_model);
  stream_print(stdout, "    firmware revision:  %d\n", side.system_rev);
  stream_print(stdout, "    internal memory:    %d\n", side.internal_ram);
  stream_print(stdout, "    external memory:    %d\n", side.external_ram);
  stream_print(stdout, "    program identifier: %s\n", identifier_text(side.progid).c_str());
}

}  // namespace

void print_report(const file_report& report, const report_style& style, FILE* out) {
  if (!style.quiet && style.explain) {
    print_explanation(report, stdout);
  } else if (!style.quiet && report.accepted) {
    const kem_info& info = report.info;
    stream_print(stdout, "%s: router description, KEM Version %d\n",
                 shown_text(report.name).c_str(), report.version);
    stream_print(stdout, "  platform:           %s\n", platform_name(info.hw_type));
    stream_print(stdout, "  firmware:           %s (%s)\n", firmware_word(info.firmware_type),
                 firmware_meaning(info.firmware_type));
    stream_print(stdout, "  sides:              %s\n",
                 info.side_b_defined != 0 ? "two, A and B" : "one, A");
    print_side(info, 0);
    if (info.side_b_defined != 0) print_side(info, 1);
    stream_print(stdout, "  comment lines:      %d\n", report.comment_count);
  }
  int shown = 0, more = 0;
  bool previous_shown = true;
  for (const check_problem& problem : report.problems) {
    if (!is_shown(problem, style.errors_only)) continue;
    if (!problem.note) {
      previous_shown = style.max_problems == 0 || shown < style.max_problems;
      if (previous_shown)
        ++shown;
      else
        ++more;
    }
    if (previous_shown) print_problem(report, problem, style.color, style.one_line, out);
  }
  if (more > 0)
    stream_print(out, "%s: and %d more problem%s\n", shown_text(report.name).c_str(), more,
                 more == 1 ? "" : "s");
}
