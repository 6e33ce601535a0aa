// The structured calls of the page, beside the console program in the same module: what the
// page shows is computed by the library, never a second time in the page's script.

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/arguments.h"
#include "commands/question.h"
#include "commands/questionnaire_run.h"
#include "file/kem_names.h"
#include "platform/clock.h"

namespace {

using json = nlohmann::ordered_json;

const char* kind_name(question_kind kind) {
  switch (kind) {
    case ASK_PLATFORM:
      return "platform";
    case ASK_FIRMWARE_KIND:
      return "firmware_kind";
    case ASK_FIRMWARE_VERSION:
      return "firmware_version";
    case ASK_SIDES:
      return "sides";
    case ASK_TRANSCEIVER:
      return "transceiver";
    case ASK_COMM_MODE:
      return "comm_mode";
    case ASK_BIT_RATE:
      return "bit_rate";
    case ASK_CLOCK:
      return "clock";
  }
  return "unknown";
}

// The questionnaire's events as the page reads them: each question with the read that answers
// it and whether it rejected that answer (and so is asked again), and each line told.
json events_of(const questionnaire_run& run) {
  json events = json::array();
  for (const questionnaire_event& e : run.events) {
    if (e.what == questionnaire_event::TOLD) {
      events.push_back({{"statement", e.told}});
      continue;
    }
    if (e.what == questionnaire_event::REJECTED) {
      // Told after the question that read the answer, the last one asked.
      for (size_t i = events.size(); i-- > 0;) {
        if (events[i].contains("question")) {
          events[i]["question"]["rejected"] = true;
          break;
        }
      }
      continue;
    }
    const question& q = e.asked;
    json choices = json::array();
    for (int k = 0; k < q.choice_count; ++k)
      choices.push_back({{"number", q.choices[k].number}, {"text", q.choices[k].text}});
    events.push_back({{"question",
                       {{"kind", kind_name(q.kind)},
                        {"side", q.side != 0 ? json(std::string(1, q.side)) : json(nullptr)},
                        {"text", std::string(q.text, q.text_length)},
                        {"choices", choices},
                        {"default", q.has_default ? json(q.default_value) : json(nullptr)},
                        {"lowest", q.lowest},
                        {"highest", q.highest},
                        {"read", e.reads},
                        {"rejected", false}}}});
  }
  return events;
}

int line_count(const std::string& typed) {
  int count = 0;
  for (char c : typed) count += c == '\n';
  return count;
}

// The lines of a JSON array of strings, as a user types them at the console: each line and its
// line end. Anything else gives no lines.
std::string typed_text(const char* lines_json) {
  const json lines = json::parse(lines_json, nullptr, false);
  std::string text;
  if (!lines.is_array()) return text;
  for (const json& line : lines)
    if (line.is_string()) text += line.get<std::string>() + "\n";
  return text;
}

// The lines of a text ended by LF or CR LF; a last line end adds no line.
std::vector<std::string> text_lines(const char* text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\r' && p[1] == '\n') continue;
    if (*p == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line += *p;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

// How many of the answer lines the page must give for the run to stand where it does on them
// all: the lines the run took, and enough that no question's read finds them ended (a question
// asked again after a Ctrl-Z, or a line read in pieces, reads more than once a line).
int lines_needed(const questionnaire_run& run) {
  int needed = run.lines;
  for (const questionnaire_event& e : run.events)
    if (e.what == questionnaire_event::ASKED && e.reads + 1 > needed) needed = e.reads + 1;
  return needed;
}

std::string typed_lines(const std::vector<std::string>& lines) {
  std::string typed;
  for (const std::string& line : lines) typed += line + "\n";
  return typed;
}

}  // namespace

extern "C" {

// The name kemforge writes for an output argument ("lab1" gives "LAB1.KEM"), as it would write
// it: the page shows it while the name is typed.
EMSCRIPTEN_KEEPALIVE const char* kemforge_output_name(const char* argument) {
  static char name[OUTFILE_NAME_SIZE];
  name_from_path(name, argument);
  return name;
}

// The path JOIN (and kemcheck) reads for an input argument: ".KEM" added when it holds no '.'.
// Empty when the path would not fit the program's buffer (the program refuses such a name).
EMSCRIPTEN_KEEPALIVE const char* kemforge_input_path(const char* argument) {
  static char path[PATH_BUFFER_SIZE];
  input_path_from_argument(path, argument);
  return path;
}

// What a user types for the lines given as a JSON array of strings: each line and its line
// end, as a JSON string (the page reads it back as the text it is, zero bytes included).
EMSCRIPTEN_KEEPALIVE const char* kemforge_typed_text(const char* lines_json) {
  static std::string result;
  result = json(typed_text(lines_json)).dump(-1, ' ', false, json::error_handler_t::replace);
  return result.c_str();
}

// What a user types at the comment entry for the comment lines in text (ended by LF or CR LF;
// the line ends at its end left out): the lines, then the empty line that ends the entry. As a
// JSON string.
EMSCRIPTEN_KEEPALIVE const char* kemforge_comment_text(const char* text) {
  static std::string result;
  std::string lines;
  for (const char* p = text; *p != '\0'; ++p)
    if (*p != '\r' || p[1] != '\n') lines += *p;
  while (!lines.empty() && lines.back() == '\n') lines.pop_back();
  const std::string typed = (lines.empty() ? "" : lines + "\n") + "\n";
  result = json(typed).dump(-1, ' ', false, json::error_handler_t::replace);
  return result.c_str();
}

// What kemforge says about an output name as the command line gives it, as JSON: {"refusal"}
// with the program's words when it refuses the name (too long, or taken for a request of the
// usage), else an empty text. The page says so while the name is typed. A name whose 8.3 form
// cuts a character in two is refused as the Windows build refuses it: a browser cannot save a
// file of that name either.
EMSCRIPTEN_KEEPALIVE const char* kemforge_output_refusal(const char* argument) {
  static std::string result;
  char program[] = "kemforge";
  std::string output = argument;
  char* argv[] = {program, output.data()};
  std::string refusal;
  write_refusal(
      judge_args(2, argv),
      [](void* context, const char* text, size_t length) {
        static_cast<std::string*>(context)->append(text, length);
      },
      &refusal);
  if (refusal.empty()) {
    // A browser cannot save a name the 8.3 rule cut inside a character: refused as the Windows
    // build refuses it, on every system.
    char name[OUTFILE_NAME_SIZE];
    name_from_path(name, argument);
    if (!name_has_whole_characters(name))
      write_name_refusal(
          NAME_CUT_CHARACTER, argument, name,
          [](void* context, const char* text, size_t length) {
            static_cast<std::string*>(context)->append(text, length);
          },
          &refusal);
  }
  while (!refusal.empty() && refusal.front() == '\n') refusal.erase(0, 1);
  while (!refusal.empty() && refusal.back() == '\n') refusal.pop_back();
  result = json{{"refusal", refusal}}.dump(-1, ' ', false, json::error_handler_t::replace);
  return result.c_str();
}

// What the comment entry takes of a text of comment lines, as JSON: "lines", how many the
// text holds; "ends", the numbers (from 0) of the lines that end the entry, where every line
// after the first of them is lost; and the typed text for three ways of entering it: "as_typed"
// (every line, the entry ending at the first of "ends"), "before_end" (only the lines before
// it) and "without_ends" (every line but those of "ends"), each ended by the empty line.
EMSCRIPTEN_KEEPALIVE const char* kemforge_comment_entry(const char* text) {
  static std::string result;
  std::vector<std::string> lines = text_lines(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  json ends = json::array();
  std::vector<std::string> before;
  std::vector<std::string> kept;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (comment_line_ends_entry(lines[i], i == 0)) {
      ends.push_back(i);
    } else {
      kept.push_back(lines[i]);
      if (ends.empty()) before.push_back(lines[i]);
    }
  }
  result = json{{"lines", lines.size()},
                {"ends", ends},
                {"as_typed", typed_lines(lines) + "\n"},
                {"before_end", typed_lines(before) + "\n"},
                {"without_ends", typed_lines(kept) + "\n"}}
               .dump(-1, ' ', false, json::error_handler_t::replace);
  return result.c_str();
}

// The comment lines the file holds for each comment line typed (a JSON array of strings), as
// JSON: an array of arrays of lines, the comment entry's own pieces of each typed line; an empty
// line gives none (it ends the entry).
EMSCRIPTEN_KEEPALIVE const char* kemforge_comment_lines(const char* lines_json) {
  static std::string result;
  const json lines = json::parse(lines_json, nullptr, false);
  json pieces = json::array();
  if (lines.is_array()) {
    for (const json& line : lines) {
      const std::string text = line.is_string() ? line.get<std::string>() : std::string();
      pieces.push_back(text.empty() ? std::vector<std::string>()
                                    : run_comment_entry(text + "\n\n").lines);
    }
  }
  result = pieces.dump(-1, ' ', false, json::error_handler_t::replace);
  return result.c_str();
}

// The time the programs write into a file in this module's environment, as JSON: "text" as
// the file carries it, and "fixed", whether SOURCE_DATE_EPOCH gave it (an address's epoch the
// clock cannot take leaves the clock's own time).
EMSCRIPTEN_KEEPALIVE const char* kemforge_clock() {
  static std::string result;
  char text[CLOCK_TEXT_SIZE];
  clock_local_time_text(text);
  long long seconds = 0;
  char fixed_text[CLOCK_TEXT_SIZE];
  const bool fixed =
      clock_fixed_seconds(seconds) == 0 && clock_format_time(seconds, fixed_text) == 0;
  result =
      json{{"text", text}, {"fixed", fixed}}.dump(-1, ' ', false, json::error_handler_t::replace);
  return result.c_str();
}

// The questionnaire of CREATE run on the answer lines given so far (a JSON array of strings),
// as JSON: every question it asked as data (kind, side, the console's text, the choices, the
// default, the answers accepted, which read of the input answers it, and whether it rejected
// that answer and so is asked again) and every line it told without asking, in order; and
// where it stands: "questions" (a question is waiting for its answer: "pending" is
// its number among the questions), "comments" (comment lines are being typed), "done" (an empty
// comment line ended them) or "ended" (the questionnaire refused the description, and no file
// is written); and "used", how many of the answer lines the run needs to stand there (with
// "done" or "ended", the lines after them are not read: they would be typed on).
EMSCRIPTEN_KEEPALIVE const char* kemforge_questions(const char* answers_json) {
  static std::string result;
  const std::string answers = typed_text(answers_json);
  const int lines_given = line_count(answers);
  const questionnaire_run run = run_questionnaire(answers, true);
  json events = events_of(run);
  int pending = -1;  // the first question whose read found no line given
  int asked = 0;
  for (const questionnaire_event& e : run.events) {
    if (e.what != questionnaire_event::ASKED) continue;
    if (pending < 0 && e.reads >= lines_given) pending = asked;
    ++asked;
  }
  const char* phase = "ended";
  if (pending >= 0) {
    phase = "questions";
  } else if (run.comments_asked) {
    // The comment entry's prompt, told as the console tells it.
    events.push_back({{"statement", run.said.substr(run.comment_said_at)}});
    phase = run.comments_wait ? "comments" : "done";
  }
  json result_json = {{"phase", phase},
                      {"pending", pending >= 0 ? json(pending) : json(nullptr)},
                      {"used", lines_needed(run)},
                      {"events", events}};
  // The comment lines the file holds for these answers, as the comment entry chained them.
  if (run.comments_asked) result_json["comments"] = run.comments;
  result = result_json.dump(-1, ' ', false, json::error_handler_t::replace);
  return result.c_str();
}

// How many questions the questionnaire asks in all when every question after the answers
// given (a JSON array of strings) takes Enter alone, or its lowest answer where it has no
// default, as JSON {"questions"}: the page's "question 5 of about 9". A question asked again
// after a rejected answer counts once.
EMSCRIPTEN_KEEPALIVE const char* kemforge_question_count(const char* answers_json) {
  static std::string result;
  result = json{{"questions", count_questions(typed_text(answers_json))}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
  return result.c_str();
}

}  // extern "C"
