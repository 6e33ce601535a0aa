// The output file is never half-written: the description goes to a new temporary file in the
// folder of the real name (the current directory for a bare name), which replaces the real
// name only after every write, the flush and the close succeeded. On any failure the temporary file
// is removed and an existing file of the real name keeps its exact bytes.
//
// The temporary file is named after the output, ".LAB1.KEM.XXXXXX" with six random
// characters, and is created exclusively, so runs never collide and a file left by a killed
// run never blocks a later one (and is never removed by it). Where the system has permission
// bits and owners, it holds the final ones before the first byte is written.
#pragma once

#include <cstdio>

// Room for the temporary file's name: a folder in front of the output's name, and 9 more.
constexpr size_t SAFE_OUTPUT_NAME_SIZE = 4096;

struct safe_output {
  FILE* file;                             // where the description is written; null when not open
  char temp_name[SAFE_OUTPUT_NAME_SIZE];  // the temporary file, beside the final name
  const char* final_name;                 // the name the file gets when it is committed
};

// Opens a temporary file for final_name. Refuses a final name that is a directory or an existing
// file the user may not write. Returns 0 with out.file open, or 1 with nothing left behind.
// Needs a little heap for the stream: a caller short of memory releases its reserve first.
int safe_output_open(safe_output& out, const char* final_name);

// Flushes the stream to the disk, closes it and gives the file its final name, then makes the
// new name itself durable. Returns 0, or 1 after removing the temporary file.
int safe_output_commit(safe_output& out);

// As safe_output_commit, but asks still_there, once the new file is on the disk and just before
// it takes the final name, whether the final name still holds what the caller read (another
// program may have written it meanwhile). Returns 2 where it does not, after removing the
// temporary file: the final name keeps what the other program wrote.
int safe_output_commit_if(safe_output& out, bool (*still_there)(void* context), void* context);

// Closes and removes the temporary file without touching the final name.
void safe_output_discard(safe_output& out);
