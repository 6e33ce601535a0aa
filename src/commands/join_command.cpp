// Both inputs are read whole and closed before anything is asked, so an output name equal to
// an input file can replace it safely.

#include "commands/join_command.h"

#include <cstdio>

#include "commands/comment_entry.h"
#include "commands/output_file.h"
#include "file/kem_names.h"
#include "file/kem_reader.h"
#include "model/kem_info.h"
#include "platform/console.h"
#include "platform/heap.h"

namespace {

// Builds the two-sided description: side A of each input, in order.
void combine_sides(const kem_info& in_kem_a, const kem_info& in_kem_b, kem_info& out_kem) {
  out_kem.hw_type = in_kem_a.hw_type;
  out_kem.firmware_type = in_kem_a.firmware_type;
  out_kem.side_info[0] = in_kem_a.side_info[0];
  out_kem.side_info[1] = in_kem_b.side_info[0];
  out_kem.side_b_defined = 1;
  if (out_kem.hw_type == RTR_HW_PD300) out_kem.side_info[1].progid[7] = 'B';
}

int join_checked(kem_info& in_kem_a, kem_info& in_kem_b) {
  int version = 0;
  if (read_kem_file(in_kem_a, infile_path_a, version) != 0) {
    console_print("Error reading input file: %s\n", infile_path_a);
    return 1;
  }
  if (read_kem_file(in_kem_b, infile_path_b, version) != 0) {
    console_print("Error reading input file: %s\n", infile_path_b);
    return 1;
  }
  if (in_kem_a.firmware_type != in_kem_b.firmware_type) {
    console_print("Error: cannot combine Repeater with Flexible router\n");
    return 1;
  }
  if (in_kem_a.hw_type != in_kem_b.hw_type) {
    console_print("Error: cannot combine PROTODECK and QUORIX routers\n");
    return 1;
  }

  kem_info out_kem = {};
  combine_sides(in_kem_a, in_kem_b, out_kem);
  // After a failed allocation the lines so far are written; refused input writes nothing.
  int sts = 1;
  if (get_new_kem_comment(&out_kem.comment_p) != COMMENT_INPUT_REFUSED)
    sts = save_kem_file(out_kem);
  free_text_chain(out_kem.comment_p);
  return sts;
}

}  // namespace

int join_kem_halves() {
  heap_reserve_hold();  // for writing the file once the lines have taken what they may
  kem_info in_kem_a = {};
  kem_info in_kem_b = {};
  int sts = join_checked(in_kem_a, in_kem_b);
  free_text_chain(in_kem_a.comment_p);
  free_text_chain(in_kem_b.comment_p);
  return sts;
}
