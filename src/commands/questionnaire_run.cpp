// A run installs one questionnaire session of its own (answers in memory, what is said kept,
// the run's own observer) for its length, and allocates nothing: what it keeps goes into the
// storage its caller reserved, as far as that goes, and the rest is only counted.

#include "commands/questionnaire_run.h"

#include <cstdio>
#include <cstring>

#include "commands/arguments.h"
#include "commands/comment_entry.h"
#include "commands/create_command.h"
#include "commands/questionnaire.h"
#include "file/kem_names.h"
#include "model/xcvr_catalogue.h"
#include "platform/console.h"
#include "platform/host_system.h"

namespace {

struct run_log {
  const console_session* session;
  std::vector<questionnaire_event>* events;
  const questionnaire_listener* listener;  // when given, takes the events instead
  size_t* wanted;                          // counts the events of the whole run
  questionnaire_event event = {};          // the one being told: filled in, then added

  void add() {
    if (listener != nullptr) {
      listener->on_event(listener->context, event);
      return;
    }
    ++*wanted;
    if (events->size() < events->capacity()) events->push_back(event);  // never reallocates
  }
};

void on_question(void* context, const question& q, questionnaire_event::kind_t what) {
  run_log& log = *static_cast<run_log*>(context);
  questionnaire_event& e = log.event;
  e.what = what;
  e.asked = q;
  e.told[0] = '\0';
  e.reads = log.session->reads;
  log.add();
}

void on_asked(void* context, const question& q) {
  on_question(context, q, questionnaire_event::ASKED);
}

void on_rejected(void* context, const question& q) {
  on_question(context, q, questionnaire_event::REJECTED);
}

void on_told(void* context, const char* text) {
  run_log& log = *static_cast<run_log*>(context);
  questionnaire_event& e = log.event;
  e.what = questionnaire_event::TOLD;
  e.asked = {};
  snprintf(e.told, sizeof e.told, "%s", text);  // the questionnaire's lines are far shorter
  e.reads = log.session->reads;
  log.add();
}

// What the console would show, kept within the capacity the caller reserved; once a write does
// not fit, nothing more is kept, and only the length of the whole is counted.
struct said_room {
  std::string* said;
  size_t wanted = 0;

  static void write(void* context, const char* bytes, size_t length) {
    said_room& r = *static_cast<said_room*>(context);
    if (r.wanted == r.said->size() && r.said->size() + length <= r.said->capacity())
      r.said->append(bytes, length);  // never reallocates
    r.wanted += length;
  }
  console_sink sink() { return {write, nullptr, this}; }
};

// What count_questions types once the lines given run out: each question's own answer, as the
// question is asked.
struct answering {
  int asked = 0;
  int rejected = 0;
  question last = {};  // the question asked last: the one the next read answers
  int answered = 0;
  char line[16] = {};

  static void on_asked(void* context, const question& q) {
    answering& a = *static_cast<answering*>(context);
    ++a.asked;
    a.last = q;
  }
  static void on_rejected(void* context, const question&) {
    ++static_cast<answering*>(context)->rejected;
  }
  // Enter alone where the question keeps its value, else its lowest answer; a questionnaire
  // that asks without end gets no more than a bounded number of them.
  static const char* more(void* context, size_t& length) {
    answering& a = *static_cast<answering*>(context);
    if (a.asked == 0 || ++a.answered > 64) return nullptr;
    const int written = a.last.has_default ? snprintf(a.line, sizeof a.line, "\n")
                                           : snprintf(a.line, sizeof a.line, "%d\n", a.last.lowest);
    length = written > 0 ? static_cast<size_t>(written) : 0;
    return a.line;
  }
};

}  // namespace

int count_questions(const std::string& typed) {
  xcvr_restore_custom_row();
  answering a;
  const question_observer observer = {answering::on_asked, nullptr, answering::on_rejected, &a};
  const questionnaire_session session(console_source_bytes_then(typed, answering::more, &a),
                                      console_sink_discard(), &observer);
  kem_info info;
  memset(&info, 0, sizeof info);
  fill_kem_defaults(info);
  get_new_kem_info(info);
  return a.asked - a.rejected;
}

questionnaire_room run_questionnaire_within(questionnaire_run& run, const std::string& typed,
                                            bool with_comments, unsigned char fill,
                                            const questionnaire_listener* listener,
                                            text_block** comments) {
  xcvr_restore_custom_row();
  size_t events_wanted = 0;
  run_log log = {nullptr, &run.events, listener, &events_wanted};
  said_room said = {&run.said};
  const question_observer observer = {on_asked, on_told, on_rejected, &log};
  const questionnaire_session installed(console_source_bytes(typed),
                                        listener != nullptr ? console_sink_discard() : said.sink(),
                                        &observer);
  const console_session& session = installed.console;
  log.session = &session;
  memset(&run.info, fill, sizeof run.info);
  fill_kem_defaults(run.info);
  run.sts = get_new_kem_info(run.info);
  run.reads = session.reads;
  run.input_utf16 = session.input_utf16;
  run.comment_reads = session.reads;
  const bool questions_ran_out = session.input_ran_out;
  if (with_comments && run.sts == 0) {
    run.comments_asked = true;
    run.comment_said_at = said.wanted;
    run.comment_sts = get_new_kem_comment(comments);
    run.comment_reads = session.reads;
  }
  run.lines = session.lines;
  run.input_ran_out = session.input_ran_out;
  run.comments_wait =
      run.comments_asked && run.comment_sts == 0 && !questions_ran_out && session.input_ran_out;
  return {events_wanted, said.wanted};
}

int run_comment_entry_within(const std::string& typed, text_block** lines, int& reads) {
  const questionnaire_session installed(console_source_bytes(typed), console_sink_discard());
  const int sts = get_new_kem_comment(lines);
  reads = installed.console.reads;
  return sts;
}

bool comment_entry_ends_at(const std::string& typed, bool first) {
  // Only the answers' first bytes may open with a byte order mark: a later line is read as one.
  const questionnaire_session installed(
      first ? console_source_bytes(typed) : console_source_later_bytes(typed),
      console_sink_discard());
  text_block* kept = nullptr;
  get_new_kem_comment(&kept);
  const bool ended = kept == nullptr && !installed.console.input_ran_out;
  free_text_chain(kept);
  return ended;
}

namespace {

// Appends to the string given as context within the capacity reserved in it, allocating
// nothing: where more comes than it holds, the oldest bytes give way (of what kemforge says,
// its last words, an error, are the ones a caller reads).
void add_within(void* context, const char* bytes, size_t length) {
  std::string& text = *static_cast<std::string*>(context);
  const size_t room = text.capacity();
  if (length >= room) {
    text.assign(bytes + (length - room), room);
    return;
  }
  if (text.size() + length > room) text.erase(0, text.size() + length - room);
  text.append(bytes, length);
}

}  // namespace

bool output_argument_taken_within(char* argument, char (&name)[OUTFILE_NAME_SIZE],
                                  std::string& refusal) {
  char program[] = "kemforge";
  char* argv[] = {program, argument, nullptr};
  const args_verdict verdict = judge_args(2, argv);
  if (verdict.request != ARGS_CREATE) {
    write_refusal(verdict, add_within, &refusal);
    return false;
  }
  name_from_path(name, argument);
  const name_fault fault = system_has_windows_names() ? judge_windows_name(name) : NAME_FINE;
  if (fault != NAME_FINE) {
    write_name_refusal(fault, argument, name, add_within, &refusal);
    name[0] = '\0';
    return false;
  }
  return true;
}

int create_from_answers_within(char* argument, const std::string& answers, std::string& said,
                               char (&name)[OUTFILE_NAME_SIZE]) {
  name[0] = '\0';
  char taken[OUTFILE_NAME_SIZE];
  if (!output_argument_taken_within(argument, taken, said)) return 1;
  snprintf(outfile_path, sizeof outfile_path, "%s", argument);
  name_from_path(outfile_name, outfile_path);
  snprintf(name, sizeof name, "%s", outfile_name);
  xcvr_restore_custom_row();
  const console_sink sink = {add_within, nullptr, &said};
  const questionnaire_session installed(console_source_bytes(answers), sink);
  return create_new_kem();
}
