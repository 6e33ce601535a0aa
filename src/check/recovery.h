// Behind the line the reader refused: the fixed lines after it, taken as if it had been right.
#pragma once

#include "check/file_report.h"

// Adds an error for each fixed line behind the refused one that does not fit either, and notes
// where a refused line looks like a line of the file that is missing, repeated or moved. Where
// the lines are all in their places, the sides and the ignored text are checked as if the
// refused lines had been right.
void check_after_refusal(file_report& report);
