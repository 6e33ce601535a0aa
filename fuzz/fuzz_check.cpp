// Arbitrary bytes as a description file for kemcheck. Whatever the bytes, kemcheck reports an
// error exactly when JOIN's reader refuses the file, never a problem without a message, and
// every line it names lies in the file (or just behind its end, for a missing line). For some
// inputs it also searches the answers, which must never fail to end.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "check/answers.h"
#include "check/file_check.h"
#include "check/report.h"
#include "file/kem_reader.h"

namespace {

const char* scratch_name() {
  static char name[64] = "";
  if (name[0] == '\0') snprintf(name, sizeof name, "/tmp/fuzz-check-%ld.kem", (long)getpid());
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen(scratch_name(), "wb");
  if (f == nullptr || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();

  kem_info info = {};
  int version = 0;
  bool reader_refuses = read_kem_file(info, scratch_name(), version) != 0;
  free_text_chain(info.comment_p);

  file_report report = check_file(scratch_name());
  if (has_errors(report) != reader_refuses || report.accepted == reader_refuses) abort();
  const int last_line = static_cast<int>(report.lines.size()) + 1;
  for (const check_problem& problem : report.problems)
    if (problem.message.empty() || problem.line < 0 || problem.line > last_line) abort();
  print_report(report, false);
  if (reports_json({report}).empty()) abort();

  // The search takes tens of milliseconds: only for a small share of the inputs.
  if (report.accepted && size > 0 && data[0] == 'F' && size % 16 == 0) {
    answers_result answers = find_answers(report);
    if (answers.found == answers.answers.empty()) abort();
  }
  return 0;
}
