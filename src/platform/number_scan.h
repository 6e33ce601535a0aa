// Decimal numbers read the way the C library's "%d" reads them, but without wrap-around: a
// number that does not fit is reported, never shortened.
#pragma once

// Skips white space, then reads an optional sign and decimal digits. Returns the character
// behind the number and sets value, or returns nullptr when no number stands at text. A
// number beyond what a long long holds is saturated, which every range test then rejects.
const char* scan_decimal(const char* text, long long& value);

// True for the characters that "%d" and the blanks of a scanf format skip.
bool is_scan_space(char c);
