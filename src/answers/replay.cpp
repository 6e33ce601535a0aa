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
// that opens the first left out. starts holds where each line begins in bytes.
std::vector<std::string> lines_of(const std::string& bytes, std::vector<size_t>& starts) {
  std::vector<std::string> lines;
  size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    starts.push_back(start);
    start = end + 1;
  }
  return lines;
}

// A line that holds a number and nothing else (blanks aside), as an answer does.
bool only_a_number(const std::string& line) {
  long long number = 0;
  const char* rest = scan_decimal(line.c_str(), number);
  if (rest == nullptr) return false;
  while (*rest != '\0' && is_scan_space(*rest)) ++rest;
  return *rest == '\0';
}

// The marker a file gives behind the empty line that ends its comments, where kemforge never
// reads: "#meant" and the numbers of the lines it means as they stand.
constexpr char MEANT_MARKER[] = "#meant";

// The lines a marker line names; false when the line is no marker.
bool meant_lines(const std::string& line, std::vector<int>& meant) {
  if (line.compare(0, sizeof MEANT_MARKER - 1, MEANT_MARKER) != 0) return false;
  const char* at = line.c_str() + sizeof MEANT_MARKER - 1;
  if (*at != '\0' && !is_scan_space(*at)) return false;
  for (;;) {
    while (*at == ',' || (*at != '\0' && is_scan_space(*at))) ++at;
    if (*at == '\0') return true;
    long long number = 0;
    const char* rest = scan_decimal(at, number);
    if (rest == nullptr || number < 1 || number > 1000000000) return false;
    meant.push_back(static_cast<int>(number));
    at = rest;
  }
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

// A line kemforge reads without a word but that looks like a line too many or too few: an empty
// line that takes a question's default where the next line would answer it, or a comment line
// that is only a number. Which of them are told as warnings is known at the end of the run.
struct slip {
  enum kind_t { DEFAULT_TAKEN, NUMBER_COMMENT } kind;
  int line;
  size_t told;  // its line in the result
};

// Tells each event of the run as a line of the result: what kemforge said without asking, and
// what each line gave the question it met.
struct replay_teller {
  replay_result& result;
  const std::vector<std::string>& lines;
  std::vector<slip>& slips;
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
      } else if (q.has_default && n < static_cast<int>(lines.size())) {
        long long next = 0;
        if (scan_decimal(lines[static_cast<size_t>(n)].c_str(), next) != nullptr &&
            next >= q.lowest && next <= q.highest)
          slips.push_back({slip::DEFAULT_TAKEN, n, result.lines.size()});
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
                   const questionnaire_run& run, std::vector<slip>& slips,
                   std::vector<int>& meant) {
  const int line_count = static_cast<int>(lines.size());
  int n = run.reads + 1;  // the next line to read
  bool first = true;
  size_t block = 0;
  for (; block < run.comments.size() && n <= line_count; ++n) {
    // A line longer than a comment is several comments, in order.
    const std::string& line = lines[static_cast<size_t>(n - 1)];
    if (only_a_number(line)) slips.push_back({slip::NUMBER_COMMENT, n, result.lines.size()});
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
    const std::string& line = lines[static_cast<size_t>(n - 1)];
    if (meant_lines(line, meant)) {
      result.lines.push_back(
          {n,
           quoted(line) + " is unread by kemforge: it says which lines are meant as they stand"});
      continue;
    }
    result.lines.push_back({n, quoted(line) + " is left unread: kemforge has stopped reading"});
    worsen(result, REPLAY_UNEVEN);
  }
}

replay_result replay_run(const std::string& bytes, bool weigh_defaults);

// Whether the answers read exactly without line n: then an empty line n that took a default is
// likely one too many.
bool exact_without(const std::string& bytes, const std::vector<size_t>& starts, int n) {
  const size_t from = starts[static_cast<size_t>(n - 1)];
  const size_t to =
      static_cast<size_t>(n) < starts.size() ? starts[static_cast<size_t>(n)] : bytes.size();
  std::string without = bytes;
  without.erase(from, to - from);
  return replay_run(without, false).verdict == REPLAY_EXACT;
}

// Tells the slips that stand: those the file does not mean, and for an empty line, only where
// the answers read exactly without it too.
void tell_slips(replay_result& result, const std::string& bytes, const std::vector<size_t>& starts,
                const std::vector<slip>& slips, const std::vector<int>& meant,
                bool weigh_defaults) {
  for (const slip& s : slips) {
    std::string& text = result.lines[s.told].text;
    if (std::find(meant.begin(), meant.end(), s.line) != meant.end()) {
      text += " (meant, as the file says)";
      continue;
    }
    if (s.kind == slip::DEFAULT_TAKEN) {
      if (!weigh_defaults || !exact_without(bytes, starts, s.line)) continue;
      text += "; warning: line " + std::to_string(s.line + 1) +
              " would answer it, and without this line every line reads exactly: one line too "
              "many?";
    } else {
      text += "; warning: it is only a number, as an answer is: one line too many above?";
    }
    result.slips.push_back(s.line);
    worsen(result, REPLAY_DOUBTFUL);
  }
}

// The replay; with weigh_defaults, an empty line that takes a default is weighed against the
// answers without it (a replay of its own, which weighs none).
replay_result replay_run(const std::string& bytes, bool weigh_defaults) {
  replay_result result = {REPLAY_EXACT, {}, {}};
  std::vector<size_t> starts;
  const std::vector<std::string> lines = lines_of(bytes, starts);
  std::vector<slip> slips;
  std::vector<int> meant;
  replay_teller teller = {result, lines, slips};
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
  tell_comments(result, lines, run, slips, meant);
  if (!weigh_defaults)
    meant.clear();  // the lines it names are not those of the answers without one
  tell_slips(result, bytes, starts, slips, meant, weigh_defaults);
  return result;
}

}  // namespace

replay_result replay_answers(const std::string& bytes) { return replay_run(bytes, true); }

namespace {

// Whether the answers hold a line that may be a slip: an empty line among the questions' lines
// before a number, or a comment line that is only a number. Most answers hold none, and are
// then not replayed: a replay tells every one of ten thousand comment lines.
bool may_hold_slips(const std::string& answers) {
  const questionnaire_run run = run_questionnaire(answers);
  if (run.sts != 0) return false;
  // The lines are looked at where they stand, none copied: a number alone is digits with
  // blanks and a sign around them, as the question reads one.
  const auto number_alone = [&answers](size_t from, size_t to) {
    while (from < to && is_scan_space(answers[from])) ++from;
    if (from < to && (answers[from] == '+' || answers[from] == '-')) ++from;
    const size_t digits = from;
    while (from < to && answers[from] >= '0' && answers[from] <= '9') ++from;
    if (from == digits) return false;
    while (from < to && is_scan_space(answers[from])) ++from;
    return from == to;
  };
  size_t start = answers.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  bool empty_question_line = false;  // the line before was an empty one among the questions'
  for (int line = 1; start < answers.size(); ++line) {
    size_t end = answers.find('\n', start);
    if (end == std::string::npos) end = answers.size();
    const bool number = number_alone(start, end);
    if (number && (line > run.reads || empty_question_line)) return true;
    size_t text_end = end;
    if (text_end > start && answers[text_end - 1] == '\r') --text_end;
    empty_question_line = line <= run.reads && text_end == start;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string meant_marker(const std::string& answers) {
  if (!may_hold_slips(answers)) return "";
  const replay_result result = replay_answers(answers);
  if (result.slips.empty()) return "";
  std::string marker = MEANT_MARKER;
  for (const int line : result.slips) marker += " " + std::to_string(line);
  return marker + "\n";
}
