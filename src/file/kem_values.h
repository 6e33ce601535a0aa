// The numbers of a line of a description file read as the reader reads them (scan_decimal from
// the start of the piece, blanks before each passed over), for tools that must tell where the
// reader stopped or how much it took.
#pragma once

#include <cstddef>
#include <string_view>

// Where the first `values` numbers of a piece end: the offset behind them, or the piece's length
// when it holds fewer. A piece is what the reader takes of a line at once, at most 99
// characters; of a longer text only those are read.
size_t after_values(std::string_view piece, int values);

// How many numbers a piece begins with.
int count_values(std::string_view piece);
