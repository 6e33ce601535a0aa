// The questionnaire's run tells each question it posed, each answer it rejected and the reads
// before each. Which line met which question follows from them; what a line gives is read from
// it as the question reads a number, in the question's range.

#include "answers/replay.h"

#include <algorithm>
#include <exception>
#include <new>

#include "check/problem.h"
#include "commands/comment_entry.h"
#include "commands/question.h"
#include "commands/questionnaire.h"
#include "commands/questionnaire_run.h"
#include "platform/number_scan.h"
#include "platform/text_stream.h"

namespace {

// The answers' lines as typed: line ends and the CR before them dropped, a UTF-8 byte order mark
// that opens the first left out.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The question as one line: its first, without the choices in parentheses or the brackets.
std::string question_words(const question& q) {
  std::string text(q.text, q.text_length);
  const size_t line_end = text.find('\n');
  if (line_end != std::string::npos) text.resize(line_end);
  for (const char* cut : {" (", " [", "[", ":"}) {
    const size_t at = text.find(cut);
    if (at != std::string::npos && at > 0) text.resize(at);
  }
  return text;
}

std::string choice_text(const question& q, int value) {
  for (int k = 0; k < q.choice_count; ++k)
    if (q.choices[k].number == value) return std::to_string(value) + " (" + q.choices[k].text + ")";
  return std::to_string(value);
}

std::string quoted(const std::string& line) { return "\"" + shown_text(excerpt(line)) + "\""; }

// Makes the verdict worse: an uneven run over anything, a doubtful one over an exact one.
void worsen(replay_result& result, replay_verdict v) {
  if (v == REPLAY_UNEVEN || result.verdict == REPLAY_EXACT) result.verdict = v;
}

// Tells each event of the run as a line of the result: what kemforge said without asking, and
// what each line gave the question it met.
struct replay_teller {
  replay_result& result;
  const std::vector<std::string>& lines;
  bool stopped = false;  // a line too long for an answer: the rest is not told

  void tell(const questionnaire_event& e, bool rejected) {
    if (stopped) return;
    if (e.what == questionnaire_event::TOLD)
      tell_told(e.told);
    else
      tell_question(e, rejected);
  }

  void tell_told(std::string told) {
    while (!told.empty() && told.front() == '\n') told.erase(0, 1);
    while (!told.empty() && told.back() == '\n') told.pop_back();
    std::replace(told.begin(), told.end(), '\n', ' ');
    result.lines.push_back({0, "kemforge says: " + told});
  }

  void tell_question(const questionnaire_event& e, bool rejected) {
    const question& q = e.asked;
    const int n = e.reads + 1;  // the line that answers it
    const std::string meets = "meets \"" + question_words(q) + "\"";
    if (n > static_cast<int>(lines.size())) {
      // At the end of the input a question ends with its default, if it has one.
      result.lines.push_back(
          {n, "missing: the answers end at \"" + question_words(q) + "\"" +
                  (q.has_default ? ", which takes its default " + choice_text(q, q.default_value)
                                 : ", which has no default: kemforge stops there")});
      worsen(result, REPLAY_UNEVEN);
      return;
    }
    const std::string& line = lines[static_cast<size_t>(n - 1)];
    std::string said = quoted(line) + " " + meets + ": ";
    if (line.size() >= static_cast<size_t>(TEXT_LINE_SIZE)) {
      result.lines.push_back({n, said + "longer than " + std::to_string(TEXT_LINE_SIZE - 1) +
                                     " bytes: kemforge reads the rest as the next answer"});
      worsen(result, REPLAY_UNEVEN);
      stopped = true;
      return;
    }
    long long number = 0;
    const bool has_number = scan_decimal(line.c_str(), number) != nullptr;
    if (rejected) {
      said += "rejected, asked again";
      worsen(result, REPLAY_DOUBTFUL);
    } else if (has_number) {
      said += "gives " + choice_text(q, static_cast<int>(number));
      if (q.has_default && number == q.default_value) said += ", the default";
    } else {
      said += "gives " + choice_text(q, q.default_value) + ", the default";
      if (!line.empty()) {
        said += " (no number in the line)";
        worsen(result, REPLAY_DOUBTFUL);
      }
    }
    result.lines.push_back({n, said});
  }
};

// Each question is told once the event after it says whether its answer was rejected: the
// events come as the run makes them and are not kept, so a file of rejected lines costs only
// its lines.
struct pending_question {
  replay_teller& teller;
  bool held = false;
  questionnaire_event asked;
  std::exception_ptr failed;  // what ended the telling: passed on once the run is over
};

// Called from the questionnaire, which is built without exceptions: none may leave here.
void on_event(void* context, const questionnaire_event& e) {
  pending_question& p = *static_cast<pending_question*>(context);
  if (p.failed) return;
  try {
    if (p.held) p.teller.tell(p.asked, e.what == questionnaire_event::REJECTED);
    p.held = e.what == questionnaire_event::ASKED;
    if (p.held)
      p.asked = e;
    else if (e.what == questionnaire_event::TOLD)
      p.teller.tell(e, false);
  } catch (...) {
    p.failed = std::current_exception();
  }
}

// The comment entry, on the same input, from the line after the questions' last: what each
// line was taken as, how the comments ended, and the lines left unread.
void tell_comments(replay_result& result, const std::vector<std::string>& lines,
                   const questionnaire_run& run) {
  const int line_count = static_cast<int>(lines.size());
  int n = run.reads + 1;  // the next line to read
  bool first = true;
  size_t block = 0;
  for (; block < run.comments.size() && n <= line_count; ++n) {
    // A line longer than a comment is several comments, in order.
    const std::string& line = lines[static_cast<size_t>(n - 1)];
    size_t taken = 0;
    int pieces = 0;
    while (block < run.comments.size() && taken < line.size()) {
      taken += run.comments[block].size();
      ++block;
      ++pieces;
    }
    result.lines.push_back(
        {n, quoted(line) + " " + (first ? "begins the comments" : "is a comment line") +
                (pieces > 1 ? ", written as " + std::to_string(pieces) + " lines" : "")});
    first = false;
  }
  if (run.comment_sts == COMMENT_INPUT_REFUSED) {
    result.lines.push_back({0, "the comment entry refuses the answers: kemforge writes nothing"});
    worsen(result, REPLAY_UNEVEN);
    return;
  }
  if (n > line_count) {
    result.lines.push_back({n, std::string(first ? "no comment lines: " : "") +
                                   "the answers end the comments (an empty line is not needed)"});
    return;
  }
  result.lines.push_back(
      {n, "\"\" ends the comments" + std::string(first ? ": no comment lines" : "")});
  for (++n; n <= line_count; ++n) {
    result.lines.push_back({n, quoted(lines[static_cast<size_t>(n - 1)]) +
                                   " is left unread: kemforge has stopped reading"});
    worsen(result, REPLAY_UNEVEN);
  }
}

}  // namespace

replay_result replay_answers(const std::string& bytes) {
  replay_result result = {REPLAY_EXACT, {}};
  const std::vector<std::string> lines = lines_of(bytes);
  replay_teller teller = {result, lines};
  pending_question pending = {teller, false, {}, nullptr};
  const questionnaire_listener listener = {on_event, &pending};
  const questionnaire_run run = run_questionnaire(bytes, true, 0, &listener);
  if (pending.failed) std::rethrow_exception(pending.failed);
  if (pending.held) teller.tell(pending.asked, false);
  // The comment entry's result 1 says a comment's block could not be had: memory ran out, and
  // the lines it did not keep are no verdict on the answers.
  if (run.comments_asked && run.comment_sts == 1) throw std::bad_alloc();

  if (run.sts == QUESTIONNAIRE_INPUT_ENDED) {
    if (run.input_utf16)
      result.lines.push_back({1, "the answers are UTF-16 text: kemforge refuses them"});
    worsen(result, REPLAY_UNEVEN);
    return result;
  }
  if (run.sts != 0) {
    result.lines.push_back({0, "the questionnaire refuses these answers: kemforge writes nothing"});
    worsen(result, REPLAY_UNEVEN);
    return result;
  }
  tell_comments(result, lines, run);
  return result;
}
