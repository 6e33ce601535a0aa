#include "check/line_map.h"

#include <algorithm>
#include <new>

#include "platform/text_stream.h"

namespace {
constexpr int PIECE = TEXT_LINE_SIZE - 1;            // the most characters one read takes
constexpr size_t GROWN_BY_SIZE = size_t{64} * 1024;  // beyond any file's fixed lines
}  // namespace

std::string_view line_map::line(int n) const {
  if (n < 1 || n > count()) return {};
  size_t begin = starts[static_cast<size_t>(n - 1)];
  size_t end = n < count() ? starts[static_cast<size_t>(n)] : text.size();
  return std::string_view(text).substr(begin, end - begin);
}

namespace {

void record_piece(line_map& map, const char* piece, int length) {
  const bool ends = piece[length - 1] == '\n';
  const size_t kept = static_cast<size_t>(ends ? length - 1 : length);
  // The limit holds for the text read, kept or not, so that a file is cut where it always was.
  if (map.bytes_read + kept > LINE_MAP_LIMIT) {
    map.cut_short = true;
    return;
  }
  const bool begins = !map.last_line_open;
  map.bytes_read += kept;
  ++map.pieces_read;
  map.last_line_open = !ends;
  // A line that begins once the window is full is counted, and so is the rest of the file.
  if (map.lines_counted > 0 || (begins && map.text.size() >= map.keep_limit)) {
    if (begins) {
      ++map.lines_counted;
      map.quote_run_open = map.quote_run_open && kept > 0 && piece[0] == '"';
      if (map.quote_run_open) ++map.quoted_counted;
    }
    if (kept > 0) map.last_filled = map.count() + map.lines_counted;
    return;
  }
  if (begins) {
    map.starts.push_back(static_cast<uint32_t>(map.text.size()));
    map.first_pieces.push_back(map.pieces_read);
    map.last_kept_length = 0;
  }
  if (kept > 0) map.last_filled = map.count();
  map.last_kept_length += kept;
  const size_t room = map.keep_limit > map.text.size() ? map.keep_limit - map.text.size() : 0;
  const size_t taken = std::min(kept, room);
  // Past the fixed lines of a file whose size is known, the text is kept in one block of that
  // size, instead of growing by doubling, which for a moment holds the text two and a half
  // times over.
  if (map.size_hint > 0 && map.text.size() + taken > map.text.capacity() &&
      map.text.size() >= GROWN_BY_SIZE)
    map.text.reserve(std::min({map.size_hint, LINE_MAP_LIMIT, map.keep_limit}));
  map.text.append(piece, taken);
}

}  // namespace

void line_map_record(void* context, const char* piece, int length) {
  line_map& map = *static_cast<line_map*>(context);
  if (map.cut_short || map.memory_gone) return;
  // Called from the reader, which is built without exceptions: memory that runs out is noted
  // here and thrown again by the reading's caller once the reader has returned.
  try {
    record_piece(map, piece, length);
  } catch (const std::bad_alloc&) {
    map.memory_gone = true;
  }
}

void line_map_keep_window(line_map& map, size_t window) {
  map.keep_limit = map.text.size() + window;
}

int last_filled_line(const line_map& map) { return map.last_filled; }

size_t line_length(const line_map& map, int n) {
  if (n == map.count()) return map.last_kept_length;
  return map.line(n).size();
}

int quoted_lines_after(const line_map& map, int n) {
  int quoted = 0;
  for (int later = n + 1; later <= map.count(); ++later, ++quoted) {
    std::string_view next = map.line(later);
    if (next.empty() || next[0] != '"') return quoted;
  }
  return quoted + map.quoted_counted;
}

int pieces_of_line(const line_map& map, int n) {
  const bool open = n == map.count() && map.last_line_open && map.lines_counted == 0;
  size_t bytes = line_length(map, n) + (open ? 0 : 1);
  size_t pieces = (bytes + PIECE - 1) / PIECE;
  return pieces > 0 ? static_cast<int>(pieces) : 1;
}

line_place reader_place(const line_map& map, int reader_line) {
  if (map.count() == 0) return {1, 1};
  // The last line that begins at or before the reader's line.
  const auto after = std::upper_bound(map.first_pieces.begin(), map.first_pieces.end(),
                                      static_cast<uint32_t>(std::max(reader_line, 1)));
  const int n = std::max(1, static_cast<int>(after - map.first_pieces.begin()));
  const int first = static_cast<int>(map.first_pieces[static_cast<size_t>(n - 1)]);
  if (reader_line < first + pieces_of_line(map, n)) return {n, (reader_line - first) * PIECE + 1};
  return {map.count() + 1, 1};
}

std::string_view reader_piece(const line_map& map, int reader_line) {
  line_place place = reader_place(map, reader_line);
  std::string_view line = map.line(place.line);
  size_t from = static_cast<size_t>(place.column - 1);
  if (from > line.size()) return {};
  return line.substr(from, PIECE);  // a piece of 99 holds no line end; a shorter one ends the line
}

line_place field_place(const line_map& map, int reader_line, int index,
                       std::string_view separators) {
  line_place place = reader_place(map, reader_line);
  std::string_view piece = reader_piece(map, reader_line);
  size_t at = piece.find_first_not_of(" \t\v\f");  // as the reader passes over them
  for (int field = 1; at != std::string_view::npos && at < piece.size(); ++field) {
    if (field == index) return {place.line, place.column + static_cast<int>(at)};
    at = piece.find_first_of(separators, at);
    if (at == std::string_view::npos) break;
    at = piece.find_first_not_of(separators, at);
  }
  return {place.line, 0};
}
