// Reader of router description files. Checks the fixed line structure and stops at the first
// line that does not fit; prints nothing, the caller reports.
#pragma once

#include "model/kem_info.h"

// Why and where a reading stopped.
enum kem_read_failure {
  KEM_READ_ACCEPTED = 0,        // no failure
  KEM_READ_CANNOT_OPEN,         // the file could not be opened; errno tells why
  KEM_READ_LINE_MISSING,        // the file ended before the line
  KEM_READ_NO_KEY,              // the header holds no "KEM Version"
  KEM_READ_NO_VERSION_NUMBER,   // no integer behind the key's two words
  KEM_READ_FIRMWARE_WORD,       // line 5 begins with neither FLEXIBLE nor REPEATER
  KEM_READ_PROGID,              // not eight hex fields joined by ':' (line 7: nor a star)
  KEM_READ_TOO_FEW_VALUES,      // fewer integers than the line needs
  KEM_READ_VALUE_OUT_OF_RANGE,  // an integer outside what its 16 bits hold
  KEM_READ_SIXTEENTH_VALUE,     // a buffer line with an integer behind the fifteenth
  KEM_READ_NO_MEMORY,           // no heap block for a comment line
  KEM_READ_CANNOT_READ,         // a read of the file failed; the stream's read_error tells why
};

struct kem_read_stop {
  kem_read_failure failure;
  int line;    // the line where reading stopped, counted as the reader counts: a line of more
               // than 98 characters counts as two; 0 when the file could not be opened
  int values;  // how many integers of the line were taken before the failure
};

// Fills info from the file at path. Returns 0 when the whole file was accepted, 1 otherwise.
// After a failure info is partly filled and must not be used; comment_p is then null unless
// the file could not be opened or its header line failed (info untouched), or a comment block
// could not be had (the comments read so far stay chained). version receives the header's
// format number whenever the header line was accepted.
// When stop is given, it tells why and where the reading stopped (KEM_READ_ACCEPTED, and the
// number of lines read, when the whole file was accepted).
int read_kem_file(kem_info& info, const char* path, int& version, kem_read_stop* stop = nullptr);

struct text_stream;

// As read_kem_file, from a stream that is open already (the caller closes it). With
// keep_comments false the comment lines are read and counted in stop but not chained, so that
// a tool can read a file of any length in little memory; comment_p is then null.
int read_kem_stream(kem_info& info, text_stream& in, int& version, kem_read_stop& stop,
                    bool keep_comments);

// The hardware kind a side's program identifier tells, as the reader takes it from side A.
router_hw_type hw_type_from_progid(const uint8_t progid[8]);

// The number of fixed lines before the comments.
constexpr int KEM_FIXED_LINES = 11;

// Takes the fixed line n (2..11) as the reader does, into info as filled by the lines before
// it: KEM_READ_ACCEPTED, or why the line does not fit, with values telling how many integers
// of it were taken; info changes only where the line fits. Tools use
// it to look at the lines behind one the reader refused.
kem_read_failure read_fixed_line(int n, const char* line, kem_info& info, int& values);

// Reads a program identifier as the reader does: returns where its eighth byte ends in line, or
// null when line does not begin with one. What follows is the reader's to ignore.
const char* progid_end(const char* line, uint8_t progid[8]);
