#include "check/line_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_stream.h"
#include "test_support.h"

namespace {

class LineMap : public ScratchDirTest {};

struct read_piece {
  int line;
  int column;
  std::string text;  // without its line end
};

// Reads the file through the stream as the reader does, recording it in map; returns every piece
// with the place where it was read.
std::vector<read_piece> read_into(line_map& map, const std::string& path) {
  static text_stream in;
  EXPECT_EQ(0, text_stream_open(in, path.c_str()));
  in.observer = line_map_record;
  in.observer_context = &map;
  std::vector<read_piece> pieces;
  char piece[TEXT_LINE_SIZE];
  int length;
  int line = 0, column = 1;
  bool line_open = false;
  while ((length = text_stream_read_line(in, piece, sizeof piece)) > 0) {
    if (line_open) {
      column += TEXT_LINE_SIZE - 1;
    } else {
      ++line;
      column = 1;
    }
    line_open = piece[length - 1] != '\n';
    pieces.push_back({line, column, std::string(piece, line_open ? length : length - 1)});
  }
  text_stream_close(in);
  return pieces;
}

}  // namespace

// A hundred thousand lines of every length from empty to several pieces: each reader line is
// found where the stream read it, the last ones as well as the first.
TEST_F(LineMap, FindsEveryPieceOfAHundredThousandLines) {
  std::string file;
  for (int n = 0; n < 100000; ++n) {
    file += std::string(static_cast<size_t>(n * 37 % 251), static_cast<char>('a' + n % 26));
    file += n % 3 == 0 ? "\r\n" : "\n";
  }
  file += "last line without its line end";
  write_file("MANY.KEM", file);
  line_map map;
  const std::vector<read_piece> pieces = read_into(map, "MANY.KEM");
  ASSERT_EQ(100001, map.count());
  ASSERT_GT(pieces.size(), size_t{150000});
  int wrong = 0;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const int reader_line = static_cast<int>(k) + 1;
    const line_place place = reader_place(map, reader_line);
    const bool right = place.line == pieces[k].line && place.column == pieces[k].column &&
                       reader_piece(map, reader_line) == pieces[k].text;
    if (!right && ++wrong <= 3)
      ADD_FAILURE() << "reader line " << reader_line << ": found at " << place.line << ":"
                    << place.column << ", read at " << pieces[k].line << ":" << pieces[k].column;
  }
  EXPECT_EQ(0, wrong);
  const line_place past = reader_place(map, static_cast<int>(pieces.size()) + 1);
  EXPECT_EQ(100002, past.line);
  EXPECT_EQ(1, past.column);
  EXPECT_EQ(100001, last_filled_line(map));
}

// Behind a window only the count of lines is kept: the lines kept read as in a whole read,
// and the counts are those of the whole file.
TEST_F(LineMap, CountsTheLinesBeyondItsWindow) {
  std::string file = "first\n";
  for (int n = 0; n < 50000; ++n) file += "\"quoted line\n";
  file += "unquoted\n\n\n";
  write_file("TAIL.KEM", file);
  line_map whole;
  read_into(whole, "TAIL.KEM");
  line_map window;
  window.keep_limit = 1000;
  read_into(window, "TAIL.KEM");
  EXPECT_LT(window.text.size(), size_t{1100});
  ASSERT_GT(window.count(), 10);
  for (int n = 1; n < window.count(); ++n) EXPECT_EQ(whole.line(n), window.line(n)) << n;
  EXPECT_EQ(whole.count(), window.count() + window.lines_counted);
  EXPECT_EQ(50002, last_filled_line(window));
  EXPECT_EQ(last_filled_line(whole), last_filled_line(window));
  EXPECT_EQ(50000, quoted_lines_after(whole, 1));
  EXPECT_EQ(50000, quoted_lines_after(window, 1));
  EXPECT_EQ(quoted_lines_after(whole, 40), quoted_lines_after(window, 40));
}
