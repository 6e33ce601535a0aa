// Writer of router description files: eleven fixed lines and one line per comment, every
// line ended by CR LF.
#pragma once

#include <cstdio>

#include "model/kem_info.h"
#include "platform/text_write.h"

// Writes info to the open stream, naming outfile_name in the header line. Writes whatever the
// record holds: "FLEXIBLE" for any firmware kind but REPEATER, side B for any non-zero
// side_b_defined. A buffer line whose signed form would be too long to read back is written
// with unsigned values. Returns 0; write errors stay in the stream's error flag.
int write_kem_file(FILE* outfile, const char* outfile_name, const kem_info& info,
                   const char* prog_name, int prog_ver_maj, int prog_ver_min, int kem_version);

// The same bytes as write_kem_file, handed to out: to a function, for a caller that compares them
// with a file's lines and wants no file written.
void write_kem_text(const text_out& out, const char* outfile_name, const kem_info& info,
                    const char* prog_name, int prog_ver_maj, int prog_ver_min, int kem_version);
