// Arbitrary bytes as the answers to the CREATE command, in process, read from memory as the
// console reads standard input; what it prints is discarded. The dialogue must end whatever the
// bytes, a file it writes must be one the reader accepts, and every description
// the questionnaire and the comment entry produce must read back as itself once written. The
// comment entry alone on the same bytes keeps the lines that its description, told again here,
// gives.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/comment_entry.h"
#include "commands/create_command.h"
#include "commands/questionnaire.h"
#include "commands/questionnaire_run.h"
#include "file/kem_names.h"
#include "file/kem_reader.h"
#include "platform/console.h"
#include "round_trip.h"
#include "time_oracle.h"

namespace {

// The comment entry told again from its own description, apart from the library's code: the
// length of the character at text[at] when it is well-formed UTF-8, read by its value (the
// shortest form, no surrogate, at most U+10FFFF); 1 for any other byte.
size_t decoded_length(const std::string& text, size_t at) {
  const unsigned lead = static_cast<unsigned char>(text[at]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || lead > 0xF7 || at + length > text.size()) return 1;
  unsigned value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const unsigned c = static_cast<unsigned char>(text[at + i]);
    if ((c & 0xC0) != 0x80) return 1;
    value = value << 6 | (c & 0x3F);
  }
  const unsigned lowest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < lowest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
  return length;
}

// The comment lines a typed line is kept in: pieces of at most 97 bytes, each ending before a
// character that the 97th byte would cut.
void expect_pieces(const std::string& line, std::vector<std::string>& lines) {
  size_t from = 0;
  while (from < line.size()) {
    size_t cut = line.size() - from;
    if (cut > 97) {
      size_t at = 0;
      for (;;) {
        const size_t n = decoded_length(line, from + at);
        if (at + n > 97) {
          cut = n > 1 ? at : 97;
          break;
        }
        at += n;
      }
    }
    lines.push_back(line.substr(from, cut));
    from += cut;
  }
}

// The comment entry alone on the answers: the lines it keeps are those its description gives.
void check_comment_entry(const std::string& typed) {
  if (typed.find('\0') != std::string::npos) return;  // a block's text ends at a zero byte
  if (typed.rfind("\xFF\xFE", 0) == 0 || typed.rfind("\xFE\xFF", 0) == 0) return;  // refused
  std::string text = typed.rfind("\xEF\xBB\xBF", 0) == 0 ? typed.substr(3) : typed;
  text = text.substr(0, text.find('\x1A'));
  std::string kept;
  for (char c : text)
    if (c != '\r') kept += c;
  std::vector<std::string> expected;
  for (size_t at = 0; at < kept.size();) {
    const size_t end = std::min(kept.find('\n', at), kept.size());
    if (end == at) break;  // an empty line ends the entry
    expect_pieces(kept.substr(at, end - at), expected);
    at = end + 1;
  }
  const comment_run run = run_comment_entry(typed);
  if (run.sts != 0 || run.lines != expected) abort();
}

}  // namespace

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

  check_comment_entry(std::string(answers, size));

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
