// Two sides the questionnaire writes each, but never in one file: JOIN makes such files from two
// one-sided ones, comparing only their platforms and firmware kinds.
#pragma once

#include "check/file_report.h"

// Adds a note about a two-sided file whose sides are each one the questionnaire writes (the side
// checks found nothing), but that no way of answering it writes as a pair. The file is still
// valid; the note says why --answers finds no answers for it. Call it once the fixes are kept: the
// note is of the file as a whole and goes first.
void check_joined_sides(file_report& report);
