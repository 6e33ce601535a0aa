// Name patterns in FILE arguments ('*' any run of characters, '?' one character). A POSIX
// shell matches them before the program starts; cmd on Windows passes them on as they are,
// and the program matches them itself (name_patterns_win32.cpp). Part of kemcheck, which keeps
// the names in standard containers.
#pragma once

// Calls found(context, name) for each entry of the folder of pattern whose name matches the
// pattern's last component (letter case not counted), in order of name, with the folder part
// as written. Returns the number found: always 0 on POSIX systems, where a pattern that reaches
// the program is a name, and on Windows for a name whose only '?' is that of a "\\?\" prefix.
int match_names(const char* pattern, void (*found)(void* context, const char* name), void* context);
