// The fields of a file's fixed lines, each with where it stands and what it means: what an
// editor shows beside the figures and on hovering over them, and the outline of the lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/file_report.h"

// One field of a line the reader took.
struct field_note {
  int line;             // the file's line (from 1)
  int column;           // from 1
  int length;           // its characters in the line
  std::string hint;     // short, to stand beside it: "clock: 5 MHz"
  std::string meaning;  // in words, as --explain says it
};

// The fields of a file the reader took, in the order of the file. Of a refused file, the fields
// of the lines the reader read before the refused one, and of those behind it that read in their
// places (file_report.read_behind); none of the refused line.
std::vector<field_note> field_notes(const file_report& report);

// The record that holds what the reader's fixed line n says: the report's own for a file the
// reader took or a line before the refused one, the one read behind it for a line that reads
// in its place there; none for the refused line and those behind it that do not read.
const kem_info* read_record(const file_report& report, int n);

// The names of the fixed lines, 1 to 11 ("header", "firmware", "side A identifier", ...);
// "comment" beyond.
const char* fixed_line_name(int n);

// What byte 5, 6 or 7 of a router module's identifier holds, as --explain says it: "firmware
// kind: flexible router", "transceiver id 1: Twisted Pair 78 (TW-A2)", "model byte: version 1,
// memory 0, clock bit 0".
std::string identifier_byte_meaning(const uint8_t progid[8], int byte);
