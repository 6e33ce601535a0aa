// The mended file and the way back from its lines to the file's.

#include "check/mended_file.h"

std::vector<mended_line> file_as_it_stands(const line_map& map) {
  std::vector<mended_line> lines;
  lines.reserve(static_cast<size_t>(map.count()));
  for (int n = 1; n <= map.count(); ++n) lines.push_back({std::string(map.line(n)), n, 0, 0});
  return lines;
}

std::string mended_text(const std::vector<mended_line>& lines, const line_map& map) {
  std::string text;
  for (size_t k = 0; k < lines.size(); ++k) {
    text += lines[k].text;
    const bool last = k + 1 == lines.size();
    if (!last || !map.last_line_open || lines[k].line != map.count()) text += '\n';
  }
  if (map.ctrl_z) text += '\x1a';
  return text;
}

bool place_in_file(check_problem& problem, const std::vector<mended_line>& lines,
                   const line_map& map) {
  if (problem.line <= 0) return false;
  const int count = static_cast<int>(lines.size());
  if (problem.line > count) {  // behind the last line: the file ends there too
    problem.line = map.count() + problem.line - count;
    problem.fix = {};
    return true;
  }
  const mended_line& from = lines[static_cast<size_t>(problem.line - 1)];
  if (from.line == 0) return false;
  // A fix stands only on a line that is the file's own, whole and unmoved.
  if (from.offset != 0 || from.joined_at != 0 || from.text != map.line(from.line)) problem.fix = {};
  if (from.joined_at != 0 && problem.column >= from.joined_at) {
    problem.line = from.line + 1;
    problem.column -= from.joined_at - 1;
    return true;
  }
  problem.line = from.line;
  if (problem.column != 0) problem.column += from.offset;
  return true;
}
