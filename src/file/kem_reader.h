// Reader of router description files. Checks the fixed line structure and stops at the first
// line that does not fit; prints nothing, the caller reports.
#pragma once

#include "model/kem_info.h"

// Fills info from the file at path. Returns 0 when the whole file was accepted, 1 otherwise.
// After a failure info is partly filled and must not be used; comment_p is then null unless
// the file could not be opened or its header line failed (info untouched), or a comment block
// could not be had (the comments read so far stay chained). version receives the header's
// format number whenever the header line was accepted.
int read_kem_file(kem_info& info, const char* path, int& version);
