// Arbitrary bytes as an answers file for kemcheck --replay. Whatever the bytes, the dry run ends
// within its time and tells the lines of the file (and the answers missing behind its end) in
// the order kemforge reads them; and where it says kemforge reads them exactly, kemforge's own
// questionnaire and comment entry take them and the file it writes reads back.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "answers/replay.h"
#include "commands/questionnaire_run.h"
#include "time_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const time_oracle oracle(size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const replay_result result = replay_answers(bytes);
  int last = 0;
  for (const replay_line& line : result.lines) {
    if (line.line < 0 || line.text.empty()) abort();
    if (line.line > 0 && line.line < last) abort();
    if (line.line > 0) last = line.line;
  }
  if (result.verdict == REPLAY_EXACT) {
    const questionnaire_run run = run_questionnaire(bytes, true);
    if (run.sts != 0 || run.comment_sts != 0) abort();
  }
  return 0;
}
