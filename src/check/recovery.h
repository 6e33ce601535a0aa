// Behind the line the reader refused: the slip of an edit that explains it, and the fixed lines
// after it as they read.
#pragma once

#include "check/file_report.h"

// Adds what stands behind the reader's refusal (itself the verdict's). Where one simple slip of
// an edit at the refused line (a line missing, one too many, two neighbouring lines swapped, a
// line broken in two, two lines run together) explains the file better than taking it as it
// stands: a note naming the slip, and the problems of the file as it reads with the slip mended.
// Else: an error for each fixed line behind the refused one that does not fit either, notes
// where a refused line looks like a line that is missing, repeated or moved, and the warnings of
// the lines that read. The report's own record stays as the reader left it.
void check_after_refusal(file_report& report);
