#include "check/line_map.h"

#include <algorithm>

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

void line_map_record(void* context, const char* piece, int length) {
  line_map& map = *static_cast<line_map*>(context);
  if (map.cut_short) return;
  bool ends = piece[length - 1] == '\n';
  size_t kept = static_cast<size_t>(ends ? length - 1 : length);
  // Past the fixed lines of a file whose size is known, the text is kept in one block of that
  // size, instead of growing by doubling, which for a moment holds the text two and a half
  // times over.
  if (map.size_hint > 0 && map.text.size() + kept > map.text.capacity() &&
      map.text.size() >= GROWN_BY_SIZE)
    map.text.reserve(std::min(map.size_hint, LINE_MAP_LIMIT));
  if (map.text.size() + kept > LINE_MAP_LIMIT) {
    map.cut_short = true;
    return;
  }
  if (!map.last_line_open) map.starts.push_back(static_cast<uint32_t>(map.text.size()));
  map.text.append(piece, kept);
  map.last_line_open = !ends;
}

int pieces_of_line(const line_map& map, int n) {
  size_t bytes = map.line(n).size() + (n == map.count() && map.last_line_open ? 0 : 1);
  size_t pieces = (bytes + PIECE - 1) / PIECE;
  return pieces > 0 ? static_cast<int>(pieces) : 1;
}

line_place reader_place(const line_map& map, int reader_line) {
  int first = 1;  // the reader line at which line n begins
  for (int n = 1; n <= map.count(); ++n) {
    int pieces = pieces_of_line(map, n);
    if (reader_line < first + pieces) return {n, (reader_line - first) * PIECE + 1};
    first += pieces;
  }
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
  size_t at = piece.find_first_not_of(" \t");
  for (int field = 1; at != std::string_view::npos && at < piece.size(); ++field) {
    if (field == index) return {place.line, place.column + static_cast<int>(at)};
    at = piece.find_first_of(separators, at);
    if (at == std::string_view::npos) break;
    at = piece.find_first_not_of(separators, at);
  }
  return {place.line, 0};
}
