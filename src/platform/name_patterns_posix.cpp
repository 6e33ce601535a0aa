// Name patterns on POSIX systems: the shell has matched them already.

#include "platform/name_patterns.h"

int match_names(const char*, void (*)(void*, const char*), void*) { return 0; }
