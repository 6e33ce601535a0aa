#include "commands/output_file.h"

#include <cstdio>
#include <cstring>

#include "file/kem_names.h"
#include "file/kem_writer.h"
#include "model/program_identity.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/safe_output.h"

namespace {

// A line feed or a Ctrl-Z byte in the name would break the header line, and the file written
// could not be read back.
bool fits_header_line(const char* name) {
  return strchr(name, '\n') == nullptr && strchr(name, 0x1A) == nullptr;
}

}  // namespace

int save_kem_file(const kem_info& info) {
  heap_reserve_release();  // the chain may have taken the rest of the heap
  safe_output out;
  if (fits_header_line(outfile_name) && safe_output_open(out, outfile_name) == 0) {
    write_kem_file(out.file, outfile_name, info, prog_name, prog_ver_maj, prog_ver_min,
                   kem_version);
    if (safe_output_commit(out) == 0) return 0;
  }
  console_print("Error writing output file: %s\n", outfile_name);
  return 1;
}
