// Text output in DOS form: every "\n" written through these functions reaches the stream as
// CR LF. Write errors are left in the stream's error flag for the one who closes it.
#pragma once

#include <cstdio>

// Longest text that text_printf formats; every fixed-format line of a description fits.
constexpr int TEXT_PRINTF_MAX = 511;

void text_put(FILE* stream, const char* text);

// Writes text and then a line end.
void text_put_line(FILE* stream, const char* text);

// Formats like fprintf, then writes the result as text_put does. Meant for the fixed-format
// lines; texts of any length go through text_put.
void text_printf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
