// Lines longer than the reader takes in one piece.
#pragma once

#include "check/file_report.h"

// Adds a warning for each line the reader reads that is longer than it takes in one piece, and
// says what that does: a fixed line moves the later ones, a comment is cut or ends the comments.
void check_line_lengths(file_report& report);
