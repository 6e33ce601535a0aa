// A file for a tool's own scratch work, outside the current directory: read and written in
// binary mode, and removed when it is closed.
#pragma once

#include <cstdio>

// Returns the open file, or null when none can be made.
FILE* scratch_file_create();
