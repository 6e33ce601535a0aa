// The lines of a file as kemcheck keeps them while the reader reads it: all their text in one
// string and where each line begins, so that a file costs little more than its own size. The
// reader reads in pieces of at most 99 characters; the map tells where each piece lies, and
// finds any of them at once, however many lines come before it. Behind the reader's last line
// only a window of the file is kept: the lines beyond it are counted, never kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct line_map {
  std::string text;                    // every line without its line end, one after another
  std::vector<uint32_t> starts;        // where line n (from 1) begins in text: starts[n - 1]
  std::vector<uint32_t> first_pieces;  // the reader line at which line n begins: [n - 1]
  bool last_line_open = false;         // the last line read has no line end
  bool ctrl_z = false;                 // a Ctrl-Z byte ended the file, after the last line kept
  size_t crs_dropped = 0;              // the CR bytes the reader dropped from the file
  bool cut_short = false;              // kemcheck stopped reading before the end of the file
  bool memory_gone = false;            // memory ran out while a piece was kept: nothing more is
                                       // kept, and the reading's caller throws
  size_t size_hint = 0;                // the file's size where the system tells it, else 0

  // What was read beyond the window (line_map_keep_window): counted, not kept.
  size_t keep_limit = SIZE_MAX;  // text beyond this offset is not kept
  size_t bytes_read = 0;         // the text of every line read, kept or not
  uint32_t pieces_read = 0;      // the pieces read
  int lines_counted = 0;         // the lines behind the last one kept
  size_t last_kept_length = 0;   // the length of the last line kept, as the file has it
  int last_filled = 0;           // the last line (from 1), kept or counted, that holds text
  int quoted_counted = 0;        // of the lines counted, how many from the first on begin with '"'
  bool quote_run_open = true;    // every line counted so far begins with '"'

  int count() const { return static_cast<int>(starts.size()); }
  // Line n, from 1; empty past the end. The last line kept may be kept in part only.
  std::string_view line(int n) const;
};

// The most text a map keeps: the offsets are 32 bits.
constexpr size_t LINE_MAP_LIMIT = 0xFFFF0000u;

// A text_stream observer that adds each piece read to the map given as context. Past
// LINE_MAP_LIMIT it keeps nothing more and marks the map cut short. It throws nothing: where
// memory runs out it marks the map memory_gone, which the reading's caller turns into
// std::bad_alloc once the reader has returned.
void line_map_record(void* context, const char* piece, int length);

// From here on the map keeps at most `window` more characters; the lines beyond are only
// counted (lines_counted, last_filled, quoted_counted).
void line_map_keep_window(line_map& map, size_t window);

// The number of the file's last line, kept or counted, that is not empty; 0 when none is.
int last_filled_line(const line_map& map);

// The length of line n as the file has it, where line(n) may hold only its beginning.
size_t line_length(const line_map& map, int n);

// How many lines after line n begin with a double quote, one after another, counted lines
// included.
int quoted_lines_after(const line_map& map, int n);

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
