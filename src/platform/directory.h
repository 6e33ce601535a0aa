// The names a directory holds, for finding a file whose name differs only in letter case.
#pragma once

// Calls found with each name in the directory dir, given as typed ('\' separates directories
// like '/'; an empty dir is the current directory). Returns false when the directory cannot be
// read, or where the file system itself ignores letter case (Windows): there is nothing more to
// find there.
bool directory_names(const char* dir, void (*found)(void* context, const char* name),
                     void* context);
