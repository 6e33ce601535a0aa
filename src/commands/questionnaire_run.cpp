// A run installs a console session of its own (answers in memory, what is said kept) and the
// questionnaire's observer for its length; both are put back however the run ends, an
// allocation that fails included.

#include "commands/questionnaire_run.h"

#include <cstdio>
#include <cstring>
#include <utility>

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

  void add(questionnaire_event&& event) const {
    if (listener != nullptr)
      listener->on_event(listener->context, event);
    else
      events->push_back(std::move(event));
  }
};

void on_asked(void* context, const question& q) {
  const run_log& log = *static_cast<run_log*>(context);
  log.add({questionnaire_event::ASKED, q, "", log.session->reads});
}

void on_told(void* context, const char* text) {
  const run_log& log = *static_cast<run_log*>(context);
  log.add({questionnaire_event::TOLD, {}, text, log.session->reads});
}

void on_rejected(void* context, const question& q) {
  const run_log& log = *static_cast<run_log*>(context);
  log.add({questionnaire_event::REJECTED, q, "", log.session->reads});
}

struct observing {
  explicit observing(const question_observer* observer) { observe_questions(observer); }
  ~observing() { observe_questions(nullptr); }
  observing(const observing&) = delete;
  observing& operator=(const observing&) = delete;
};

// The chain of comment lines, freed however the copy of its lines ends.
struct comment_chain {
  text_block* first = nullptr;
  comment_chain() = default;
  ~comment_chain() { free_text_chain(first); }
  comment_chain(const comment_chain&) = delete;
  comment_chain& operator=(const comment_chain&) = delete;

  std::vector<std::string> lines() const {
    std::vector<std::string> taken;
    for (const text_block* b = first; b != nullptr; b = b->next_p) taken.emplace_back(b->text);
    return taken;
  }
};

}  // namespace

questionnaire_run run_questionnaire(const std::string& typed, bool with_comments,
                                    unsigned char fill, const questionnaire_listener* listener) {
  questionnaire_run run = {};
  xcvr_restore_custom_row();
  console_session session(console_source_bytes(typed), listener != nullptr
                                                           ? console_sink_discard()
                                                           : console_sink_string(run.said));
  run_log log = {&session, &run.events, listener};
  if (listener == nullptr)
    run.events.reserve(32);  // more than any run asks and tells: a question is copied once
  {
    const question_observer observer = {on_asked, on_told, on_rejected, &log};
    const observing watched(&observer);
    memset(&run.info, fill, sizeof run.info);
    fill_kem_defaults(run.info);
    run.sts = get_new_kem_info(run.info);
  }
  run.reads = session.reads;
  run.input_utf16 = session.input_utf16;
  run.comment_reads = session.reads;
  if (with_comments && run.sts == 0) {
    run.comments_asked = true;
    run.comment_said_at = run.said.size();
    comment_chain chain;
    run.comment_sts = get_new_kem_comment(&chain.first);
    run.comments = chain.lines();
    run.comment_reads = session.reads;
  }
  return run;
}

comment_run run_comment_entry(const std::string& typed) {
  comment_run run = {};
  console_session session(console_source_bytes(typed), console_sink_discard());
  comment_chain chain;
  run.sts = get_new_kem_comment(&chain.first);
  run.lines = chain.lines();
  run.reads = session.reads;
  return run;
}

namespace {

void add_said(void* context, const char* text, size_t length) {
  static_cast<std::string*>(context)->append(text, length);
}

}  // namespace

bool output_argument_taken(const char* argument, std::string& name, std::string& refusal) {
  char program[] = "kemforge";
  std::string typed = argument;
  char* argv[] = {program, &typed[0], nullptr};
  const args_verdict verdict = judge_args(2, argv);
  if (verdict.request != ARGS_CREATE) {
    write_refusal(verdict, add_said, &refusal);
    return false;
  }
  char name_83[OUTFILE_NAME_SIZE];
  name_from_path(name_83, argument);
  const name_fault fault = system_has_windows_names() ? judge_windows_name(name_83) : NAME_FINE;
  if (fault != NAME_FINE) {
    write_name_refusal(fault, argument, name_83, add_said, &refusal);
    return false;
  }
  name = name_83;
  return true;
}

created_file create_from_answers(const char* argument, const std::string& answers) {
  created_file made = {1, "", ""};
  std::string name;
  if (!output_argument_taken(argument, name, made.said)) return made;
  snprintf(outfile_path, sizeof outfile_path, "%s", argument);
  name_from_path(outfile_name, outfile_path);
  made.name = outfile_name;
  xcvr_restore_custom_row();
  const console_session session(console_source_bytes(answers), console_sink_string(made.said));
  made.sts = create_new_kem();
  return made;
}
