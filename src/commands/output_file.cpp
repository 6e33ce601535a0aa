#include "commands/output_file.h"

#include <cstdio>

#include "command_line.h"
#include "file/kem_writer.h"
#include "platform/heap.h"
#include "platform/safe_output.h"

int save_kem_file(const kem_info& info) {
  heap_reserve_release();  // the chain may have taken the rest of the heap
  safe_output out;
  if (safe_output_open(out, outfile_name) == 0) {
    write_kem_file(out.file, outfile_name, info, prog_name, prog_ver_maj, prog_ver_min,
                   kem_version);
    if (safe_output_commit(out) == 0) return 0;
  }
  printf("Error writing output file: %s\n", outfile_name);
  return 1;
}
