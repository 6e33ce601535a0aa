#include "commands/create_command.h"

#include "commands/comment_entry.h"
#include "commands/output_file.h"
#include "commands/questionnaire.h"
#include "model/kem_info.h"
#include "platform/heap.h"

int create_new_kem() {
  heap_reserve_hold();  // for writing the file once the lines have taken what they may
  kem_info out_kem = {};
  fill_kem_defaults(out_kem);
  int sts = get_new_kem_info(out_kem);
  if (sts != 0) return sts;
  // After a failed allocation the lines so far are written; refused input writes nothing.
  if (get_new_kem_comment(&out_kem.comment_p) == COMMENT_INPUT_REFUSED)
    sts = 1;
  else
    sts = save_kem_file(out_kem);
  free_text_chain(out_kem.comment_p);
  return sts;
}
