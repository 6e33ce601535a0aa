// Names on Windows. Inside the program a name is UTF-8, the same bytes the POSIX build holds
// for the same name, so both builds apply the same rules and write the same file; the system's
// calls take UTF-16. Both ways are exact: nothing is replaced by a look-alike character.
#pragma once

#include <cstddef>
#include <cwchar>

// Room for any name the programs take, with a drive or a folder in front.
constexpr size_t WIDE_NAME_SIZE = 4096;

struct wide_name {
  wchar_t text[WIDE_NAME_SIZE];
};

// The UTF-16 form of a UTF-8 name. False (errno EILSEQ or ENAMETOOLONG) when the name is not
// UTF-8 or does not fit.
bool wide_from_utf8(const char* utf8, wide_name& wide);

// The UTF-8 form of a UTF-16 text, in at most size - 1 bytes. False when the text holds a
// surrogate without its pair, or does not fit.
bool utf8_from_wide(const wchar_t* wide, char* utf8, size_t size);

// The length of the prefix that opens a name in the system's own namespaces, as "\\?\D:\x"
// (the name passed on as it is, for long paths) and "\\.\COM1" (a device) do: two
// separators, '?' or '.', a separator, as the system takes them ('/' or '\\'). 0 for any
// other name.
size_t namespace_prefix_length(const char* name);

// The arguments of the command line as UTF-8, kept for the whole run. Null when an argument
// cannot be converted; bad_argument is then its position (from 1).
char** utf8_arguments(int argc, wchar_t** wargv, int& bad_argument);
