// The structured calls of the page, beside the console program in the same module: what the
// page shows is computed by the library, never a second time in the page's script.

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <string>

#include "commands/comment_entry.h"
#include "commands/question.h"
#include "commands/questionnaire.h"
#include "file/kem_names.h"
#include "platform/console.h"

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

// The questionnaire as it ran: each question with the read that answers it, each line told.
struct transcript {
  json events = json::array();
  int first_unanswered = -1;  // the first question whose read found no line given
  int lines_given = 0;
  int question_count = 0;
};

void record_question(void* context, const question& q) {
  transcript& t = *static_cast<transcript*>(context);
  const int read = console_reads();
  if (read >= t.lines_given && t.first_unanswered < 0) t.first_unanswered = t.question_count;
  ++t.question_count;
  json choices = json::array();
  for (int k = 0; k < q.choice_count; ++k)
    choices.push_back({{"number", q.choices[k].number}, {"text", q.choices[k].text}});
  t.events.push_back({{"question",
                       {{"kind", kind_name(q.kind)},
                        {"side", q.side != 0 ? json(std::string(1, q.side)) : json(nullptr)},
                        {"text", std::string(q.text, q.text_length)},
                        {"choices", choices},
                        {"default", q.has_default ? json(q.default_value) : json(nullptr)},
                        {"lowest", q.lowest},
                        {"highest", q.highest},
                        {"read", read}}}});
}

void record_statement(void* context, const char* text) {
  static_cast<transcript*>(context)->events.push_back({{"statement", text}});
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

// The questionnaire of CREATE run on the answer lines given so far (each ending in a line feed),
// as JSON: every question it asked as data (kind, side, the console's text, the choices, the
// default, the answers accepted, and which read of the input answers it) and every line it told
// without asking, in order; and where it stands: "questions" (a question is waiting for its
// answer: "pending" is its number among the questions), "comments" (comment lines are being
// typed), "done" (an empty comment line ended them) or "ended" (the questionnaire refused the
// description, and no file is written).
EMSCRIPTEN_KEEPALIVE const char* kemforge_questions(const char* answers, int length) {
  static std::string result;
  transcript t;
  for (int i = 0; i < length; ++i) t.lines_given += answers[i] == '\n';
  const question_observer observer = {record_question, record_statement, &t};
  console_attach_text(answers, static_cast<size_t>(length));
  console_mute_output();
  observe_questions(&observer);
  kem_info info = {};
  fill_kem_defaults(info);
  const int sts = get_new_kem_info(info);
  observe_questions(nullptr);
  const char* phase = "ended";
  if (t.first_unanswered >= 0) {
    phase = "questions";
  } else if (sts == 0) {
    get_new_kem_comment(&info.comment_p);
    free_text_chain(info.comment_p);
    phase = console_reads() > t.lines_given ? "comments" : "done";
  }
  console_restore_output();
  result = json{{"phase", phase},
                {"pending", t.first_unanswered >= 0 ? json(t.first_unanswered) : json(nullptr)},
                {"events", t.events}}
               .dump();
  return result.c_str();
}

}  // extern "C"
