// Arbitrary bytes as a description in JSON for kemcheck --answers FILE.json. Whatever the bytes
// (numbers beyond a double, nesting without end, text that is not UTF-8), the reader gives
// answers or its reasons, never both and never neither, and ends within its time; answers it
// finds are ones kemforge reads exactly, line for line, as the dry run shows.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "answers/description_answers.h"
#include "answers/replay.h"
#include "time_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const time_oracle oracle(size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const description_answers result = answers_for_description(text);
  if (result.found == !result.reasons.empty()) abort();
  if (result.found == result.answers.empty()) abort();
  if (result.found &&
      replay_answers(result.answers + meant_marker(result.answers)).verdict != REPLAY_EXACT)
    abort();
  return 0;
}
