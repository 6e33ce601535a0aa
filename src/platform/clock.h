// The clock of the file header: local time as the 24-character text of the C library's
// asctime, except that the day of the month always has two digits ("Tue Mar 05 14:07:09 2024").
#pragma once

constexpr int CLOCK_TEXT_SIZE = 25;  // 24 characters and the terminator

// Writes the text for the moment of writing: SOURCE_DATE_EPOCH when it holds a non-negative
// decimal number of seconds whose year fits four digits, else the current time.
void clock_local_time_text(char text[CLOCK_TEXT_SIZE]);

// Reads SOURCE_DATE_EPOCH; returns 0 and the seconds when it holds only decimal digits (a
// value the clock can take), else 1.
int clock_fixed_seconds(long long& seconds);

// The text for a given moment; returns 1 when the moment has no four-digit local year.
int clock_format_time(long long seconds, char text[CLOCK_TEXT_SIZE]);
