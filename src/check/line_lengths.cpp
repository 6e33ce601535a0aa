// Lines longer than the reader takes in one piece: a fixed line shifts every later line by one,
// a long comment is cut, and the comments after it may be lost. Only lines the reader reads
// are looked at.

#include "check/line_lengths.h"

#include <cstring>

#include "platform/text_stream.h"

namespace {
constexpr int LONGEST_LINE = TEXT_LINE_SIZE - 2;  // read whole, with its line feed

std::string lost_lines(int lost) {
  return format_message("the %d comment line%s after it %s lost", lost, lost == 1 ? "" : "s",
                        lost == 1 ? "is" : "are");
}
}  // namespace

void check_line_lengths(file_report& report) {
  // A file of another text form (UTF-16, lines ended by a CR alone) has its own error; the
  // lengths of the lines the reader makes of it say nothing more.
  for (const check_problem& problem : report.problems)
    if (strcmp(problem.code, "utf-16") == 0 || strcmp(problem.code, "cr-line-ends") == 0) return;
  const line_map& map = report.map;
  const int count = map.count();
  const int lines_accepted = report.stop.line;
  int first_piece = 1;  // the reader line at which line n begins
  for (int n = 1; n <= count; first_piece += pieces_of_line(map, n), ++n) {
    if (first_piece > lines_accepted + 1) break;  // the reader stopped before this line
    const std::string_view line = map.line(n);
    const size_t length = line_length(map, n);  // the last line kept may be kept in part
    if (length <= static_cast<size_t>(LONGEST_LINE)) continue;
    const bool comment = first_piece > KEM_FIXED_LINES && line[0] == '"';
    if (!comment && first_piece > KEM_FIXED_LINES) break;  // behind the comments: never read
    if (!comment) {
      // kemcheck stopped reading inside this line: its length is what was read of it.
      const bool cut = n == count && map.cut_short && map.last_line_open;
      report.problems.push_back(
          {false, n, LONGEST_LINE + 1,
           format_message("line %d holds %s%d bytes: the reader takes at most %d in one "
                          "line, reads the rest as the next line, and every later line moves "
                          "down by one",
                          n, cut ? "at least " : "", static_cast<int>(length), LONGEST_LINE),
           "long-line"});
      continue;
    }
    if (!report.accepted || first_piece > lines_accepted) break;  // not among the comments
    // Later comment lines that the reader no longer reaches.
    auto lost_after = [&map, n] { return quoted_lines_after(map, n); };
    const bool rest_is_comment =
        length > static_cast<size_t>(TEXT_LINE_SIZE - 1) && line[TEXT_LINE_SIZE - 1] == '"';
    std::string what;
    if (length == static_cast<size_t>(TEXT_LINE_SIZE - 1)) {
      const int lost = lost_after();
      if (lost == 0) continue;  // read whole, and nothing follows it
      what =
          "comment text of 98 bytes: the reader takes its line whole (99 bytes with the "
          "double quote), then reads its line end as an empty line, which ends the comments: " +
          lost_lines(lost);
    } else if (rest_is_comment) {
      what =
          "comment text longer than 98 bytes: the reader keeps the first 99 bytes of its "
          "line (the double quote and 98 of text) and reads the rest, which begins with a "
          "double quote, as a comment of its own";
    } else {
      what =
          "comment text longer than 98 bytes: the reader keeps the first 99 bytes of its "
          "line (the double quote and 98 of text), and the rest ends the comments";
      const int lost = lost_after();
      if (lost > 0) what += ": " + lost_lines(lost);
    }
    report.problems.push_back({false, n, 0, what, "long-comment"});
    if (!rest_is_comment) break;  // the comments end here
  }
}
