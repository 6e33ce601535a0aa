// Arbitrary bytes as the answers to the CREATE command, in process, read from memory as the
// console reads standard input; what it prints is discarded. The dialogue must end whatever the
// bytes, a file it writes must be one the reader accepts, and every description
// the questionnaire and the comment entry produce must read back as itself once written.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/comment_entry.h"
#include "commands/create_command.h"
#include "commands/questionnaire.h"
#include "file/kem_names.h"
#include "file/kem_reader.h"
#include "platform/console.h"
#include "round_trip.h"
#include "time_oracle.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char dir[] = "/tmp/fuzz-dialogue-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) abort();
  strcpy(outfile_name, "FUZZ.KEM");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const time_oracle oracle(size);
  const char* answers = reinterpret_cast<const char*>(data);
  int sts = 0;
  {
    console_session session(console_source_bytes(answers, size), console_sink_discard());
    sts = create_new_kem();
  }

  // The same answers once more, the description taken before it is written.
  {
    console_session session(console_source_bytes(answers, size), console_sink_discard());
    kem_info described = {};
    fill_kem_defaults(described);
    if (get_new_kem_info(described) == 0) {
      get_new_kem_comment(&described.comment_p);
      // Each comment text fits a line the reader takes whole, so the file reads back whole.
      for (const text_block* b = described.comment_p; b != nullptr; b = b->next_p)
        if (strlen(b->text) > static_cast<size_t>(COMMENT_TEXT_LONGEST)) abort();
      round_trip::check(described, true);
      free_text_chain(described.comment_p);
    }
  }

  bool written = access("FUZZ.KEM", F_OK) == 0;
  if (written != (sts == 0)) abort();
  if (written) {
    kem_info info = {};
    int version = 0;
    if (read_kem_file(info, "FUZZ.KEM", version) != 0) abort();
    free_text_chain(info.comment_p);
    unlink("FUZZ.KEM");
  }
  return 0;
}
