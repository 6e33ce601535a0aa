// Writing a finished description under outfile_name, shared by CREATE and JOIN.
#pragma once

#include "model/kem_info.h"

// Writes info as the file outfile_name in the current directory, replacing an existing file
// only once the new one is complete. Returns 0, or 1 after printing
// "Error writing output file: ..." with an existing file of that name left as it was.
int save_kem_file(const kem_info& info);
