// Text output in DOS form: every "\n" written through these functions reaches the stream as
// CR LF. Write errors are left in the stream's error flag for the one who closes it.
#pragma once

#include <cstdio>

void text_put(FILE* stream, const char* text);

// Writes text and then a line end.
void text_put_line(FILE* stream, const char* text);
