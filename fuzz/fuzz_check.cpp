// Arbitrary bytes as a description file for kemcheck. Whatever the bytes, kemcheck reports an
// error exactly when JOIN's reader refuses the file, never a problem without a message, and
// every line and column it names lies in the file (or just behind its end, for a missing line).
// For some inputs it also searches the answers, which must end, and which, when found, must
// make the questionnaire write the file's lines again. The certain fixes, written into the
// bytes, change only the lines they name, never make a file the reader takes one it refuses,
// and mend the warnings they are made for. The report for scripts (JSON) and the explaining one
// (-v) name the same problems, in the same order, as the report in words.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "answers/answers.h"
#include "check/file_check.h"
#include "check/fixes.h"
#include "commands/comment_entry.h"
#include "commands/questionnaire.h"
#include "file/kem_reader.h"
#include "file/kem_writer.h"
#include "model/utf8.h"
#include "platform/console.h"
#include "report/report_json.h"
#include "report/report_text.h"
#include "time_oracle.h"

namespace {

const char* scratch_name() {
  static char name[64] = "";
  if (name[0] == '\0') snprintf(name, sizeof name, "/tmp/fuzz-check-%ld.kem", (long)getpid());
  return name;
}

// The answers, given to the questionnaire and the comment entry, write the file's lines from
// line 4 on (line ends aside).
void expect_recreated(const file_report& report, const std::string& answers) {
  console_session session(console_source_bytes(answers), console_sink_discard());
  kem_info info = {};
  fill_kem_defaults(info);
  if (get_new_kem_info(info) != 0) abort();
  get_new_kem_comment(&info.comment_p);
  char* bytes = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&bytes, &size);
  write_kem_file(memory, "FUZZ.KEM", info, "KEMFORGE", 1, 7, 1);
  fclose(memory);
  free_text_chain(info.comment_p);
  std::string written(bytes, size);
  free(bytes);
  int n = 0;
  size_t start = 0;
  for (size_t end; (end = written.find("\r\n", start)) != std::string::npos; start = end + 2) {
    if (++n >= 4 && report.map.line(n) != std::string_view(written).substr(start, end - start))
      abort();
  }
  if (n != report.map.count()) abort();
}

// The fixes of the report, written into the file's bytes, and the file checked again.
void expect_fixes_mend(const file_report& report, const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<const check_problem*> applied;
  const std::string fixed = apply_fixes(bytes, report, false, applied);
  if (applied.empty()) {
    if (fixed != bytes) abort();
    return;
  }
  // Lines are changed in place: as many line ends, none of the fixed lines' own changed.
  size_t ends = 0, fixed_ends = 0;
  for (char c : bytes) ends += c == '\n';
  for (char c : fixed) fixed_ends += c == '\n';
  if (ends != fixed_ends) abort();
  FILE* f = fopen(scratch_name(), "wb");
  if (f == nullptr || fwrite(fixed.data(), 1, fixed.size(), f) != fixed.size() || fclose(f) != 0)
    abort();
  const file_report again = check_file(scratch_name());
  if (report.accepted && (!again.accepted || again.comment_count != report.comment_count)) abort();
  if (!report.accepted) return;  // a mended refusal may show the next fault of its line
  for (const check_problem* p : applied)
    for (const check_problem& q : again.problems)
      if (q.line == p->line && strcmp(q.code, p->code) == 0 && q.side == p->side) abort();
}

// What print prints, to standard output and to the stream it is given, caught in memory.
template <typename Print>
std::string printed(Print print) {
  char* bytes = nullptr;
  size_t size = 0;
  FILE* memory = open_memstream(&bytes, &size);
  if (memory == nullptr) abort();
  FILE* saved = stdout;
  stdout = memory;
  print(memory);
  stdout = saved;
  fclose(memory);
  std::string text(bytes, size);
  free(bytes);
  return text;
}

bool is_utf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// A problem's line in the report in words, from the fields a JSON problem holds.
std::string problem_line(const std::string& name, const nlohmann::json& p,
                         const std::string& message) {
  std::string place = shown_text(name) + ":";
  if (!p["line"].is_null()) place += std::to_string(p["line"].get<int>()) + ":";
  if (!p["line"].is_null() && !p["column"].is_null())
    place += std::to_string(p["column"].get<int>()) + ":";
  const std::string code = p["code"].get<std::string>();
  return place + " " + p["severity"].get<std::string>() + ": " + shown_text(message) +
         (code.empty() ? "" : " [" + code + "]");
}

// The text report, -v and --json of the same report agree on its problems.
void expect_reports_agree(const file_report& report) {
  report_style words;
  words.quiet = true;  // the problems alone: their lines, and the quoted lines under them
  const std::string text = printed([&](FILE* out) { print_report(report, words, out); });
  report_style explained;
  explained.explain = true;
  const std::string verbose = printed([&](FILE* out) { print_report(report, explained, out); });
  if (verbose.size() < text.size() ||
      verbose.compare(verbose.size() - text.size(), text.size(), text) != 0)
    abort();  // -v ends with the problems as the words give them

  const std::string json_text = printed([&](FILE*) {
    print_json_start();
    print_json_report(report, true, false);
    print_json_end(true);
  });
  const nlohmann::json doc = nlohmann::json::parse(json_text);
  const nlohmann::json& problems = doc.at(0).at("problems");
  if (problems.size() != report.problems.size()) abort();
  std::vector<std::string> lines;  // the problems' own lines of the text: the others are quoted
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    if (text[start] != ' ') lines.push_back(text.substr(start, end - start));
  if (lines.size() != problems.size()) abort();
  for (size_t i = 0; i < problems.size(); ++i) {
    const check_problem& p = report.problems[i];
    const nlohmann::json& q = problems[i];
    if (q["severity"] != severity_word(p) || q["code"] != p.code ||
        q["line"] != (p.line > 0 ? nlohmann::json(p.line) : nlohmann::json(nullptr)) ||
        q["column"] != (p.column > 0 ? nlohmann::json(p.column) : nlohmann::json(nullptr)) ||
        q["side"] != (p.side != 0 ? nlohmann::json(std::string(1, p.side)) : nlohmann::json()))
      abort();
    // A message that is not UTF-8 reaches JSON with its faults replaced.
    const bool exact = is_utf8(p.message);
    if (exact && q["message"] != p.message) abort();
    if (problem_line(report.name, q, exact ? q["message"].get<std::string>() : p.message) !=
        lines[i])
      abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // kemcheck's own reports, printed below, are of no interest here.
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const time_oracle oracle(size);
  FILE* f = fopen(scratch_name(), "wb");
  if (f == nullptr || fwrite(data, 1, size, f) != size || fclose(f) != 0) abort();

  kem_info info = {};
  int version = 0;
  bool reader_refuses = read_kem_file(info, scratch_name(), version) != 0;
  free_text_chain(info.comment_p);

  file_report report = check_file(scratch_name());
  if (has_errors(report) != reader_refuses || report.accepted == reader_refuses) abort();
  const int last_line = report.map.count() + 1;
  for (const check_problem& problem : report.problems) {
    if (problem.message.empty() || problem.line < 0 || problem.line > last_line) abort();
    const int length = static_cast<int>(report.map.line(problem.line).size());
    if (problem.column < 0 || problem.column > length + 1) abort();
  }
  report_style style;
  style.color = size > 0 && data[0] == 'F';  // the plain and the coloured forms both
  print_report(report, style, stdout);
  expect_reports_agree(report);

  expect_fixes_mend(report, data, size);

  // The search takes tens of milliseconds: only for a small share of the inputs.
  if (report.accepted && size > 0 && data[0] == 'F' && size % 16 == 0) {
    answers_result answers = find_answers(report);
    if (answers.found == answers.answers.empty()) abort();
    if (answers.found) expect_recreated(report, answers.answers);
  }
  return 0;
}
