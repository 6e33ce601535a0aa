// The lines of a file as kemcheck keeps them while the reader reads it: all their text in one
// string and where each line begins, so that a file costs little more than its own size. The
// reader reads in pieces of at most 99 characters; the map tells where each piece lies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct line_map {
  std::string text;              // every line without its line end, one after another
  std::vector<uint32_t> starts;  // where line n (from 1) begins in text: starts[n - 1]
  bool last_line_open = false;   // the last line has no line end
  bool ctrl_z = false;           // a Ctrl-Z byte ended the file, after the last line kept
  bool cut_short = false;        // kemcheck stopped reading before the end of the file
  size_t size_hint = 0;          // the file's size where the system tells it, else 0

  int count() const { return static_cast<int>(starts.size()); }
  // Line n, from 1; empty past the end.
  std::string_view line(int n) const;
};

// The most text a map keeps: the offsets are 32 bits.
constexpr size_t LINE_MAP_LIMIT = 0xFFFF0000u;

// A text_stream observer that adds each piece read to the map given as context. Past
// LINE_MAP_LIMIT it keeps nothing more and marks the map cut short.
void line_map_record(void* context, const char* piece, int length);

// Where the reader's line n (from 1) begins: the file's line and the column there (from 1).
// Past the last piece: the line after the last, column 1.
struct line_place {
  int line;
  int column;
};
line_place reader_place(const line_map& map, int reader_line);

// The text of the reader's line n without its line end; empty past the end.
std::string_view reader_piece(const line_map& map, int reader_line);

// The number of pieces the reader takes of line n.
int pieces_of_line(const line_map& map, int n);

// Where field `index` (from 1) of the reader's line n lies: fields are runs of text between
// the separators, blanks before the first passed over. Past the last field: the line as a whole
// (column 0).
line_place field_place(const line_map& map, int reader_line, int index,
                       std::string_view separators);
