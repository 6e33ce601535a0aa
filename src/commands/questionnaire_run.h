// CREATE's questionnaire and comment entry run on answers given as text, as a user would type
// them at the console, for the faces that show or judge a run instead of holding a console
// (kemcheck's trials and replays, the page). Nothing is read from standard input or written to
// standard output: what the console would show is handed back with what the run asked, told and
// filled in.
//
// The library is built without exceptions, and the questionnaire's own frames allocate nothing:
// each run below is an inline part, compiled in its caller, that gives the run its storage first
// and copies what the run leaves in the library's own blocks after it; where the storage was too
// small for the run, the run says how much it wanted and is made again with that much. So an
// allocation that fails does so in the caller's frames alone, as the caller handles it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "commands/question.h"
#include "file/kem_names.h"
#include "model/kem_info.h"

// What the questionnaire did, in order.
struct questionnaire_event {
  enum kind_t { ASKED, TOLD, REJECTED } what;
  question asked;                 // for ASKED and REJECTED: the question
  char told[QUESTION_TEXT_SIZE];  // for TOLD: the line told without asking
  int reads;  // answer lines read before it came: for ASKED, the next one answers it
};

struct questionnaire_run {
  int sts;    // what get_new_kem_info returned
  int reads;  // its reads, the one that found the answers ended included
  int lines;  // the answer lines the whole run took, the one that ended it included
  // The whole run's last read found the answers ended where more could have followed.
  bool input_ran_out;
  // The comment entry, not a question before it, found the answers ended so, and took every line
  // it read: the next line typed would be a comment line (no empty line ended the entry).
  bool comments_wait;
  bool input_utf16;  // the answers were refused as UTF-16 text
  kem_info info;     // the record it filled (no comment lines: see below)
  std::string said;  // everything the console would have shown, in order
  std::vector<questionnaire_event> events;
  // With the comment entry asked for and the questions accepted (sts 0): the entry's result,
  // the comment lines it took, where its words begin in said, and the reads of the whole run.
  bool comments_asked;
  int comment_sts;
  std::vector<std::string> comments;
  size_t comment_said_at;
  int comment_reads;
};

// Where a run hands each event as it comes instead of keeping it, for a face that judges a long
// file line by line and so keeps nothing for each answer: events then stays empty, and what the
// console would show is not kept either (said stays empty).
struct questionnaire_listener {
  void (*on_event)(void* context, const questionnaire_event& event);
  void* context;
};

// The storage a run kept its events and what the console would show in, as many events and
// bytes.
struct questionnaire_room {
  size_t events;
  size_t said;
};

// Frees a chain of comment lines however the copy of its lines ends.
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

// The questionnaire's run as run_questionnaire makes it, allocating nothing: events and said are
// kept in run only within the capacity reserved in them beforehand, and the comment lines are left
// chained at *comments (run.comments stays empty). Returns the room the whole run wanted: where
// it exceeds a capacity, what run holds is cut short and the run must be made again.
questionnaire_room run_questionnaire_within(questionnaire_run& run, const std::string& typed,
                                            bool with_comments, unsigned char fill,
                                            const questionnaire_listener* listener,
                                            text_block** comments);

// Runs the questionnaire on typed (lines and their line ends), starting as the program starts:
// the catalogue's custom row put back, every byte of the record set to fill before the
// questionnaire's defaults (so that a caller can tell the fields no question set). With
// with_comments, the comment entry follows accepted questions on the same answers.
inline questionnaire_run run_questionnaire(const std::string& typed, bool with_comments = false,
                                           unsigned char fill = 0,
                                           const questionnaire_listener* listener = nullptr) {
  // Enough for the questions and what they print on any answers but a long paste of wrong ones,
  // which the second run then holds whole.
  questionnaire_room room = {32, 8192};
  for (;;) {
    questionnaire_run run = {};
    if (listener == nullptr) {
      run.events.reserve(room.events);
      run.said.reserve(room.said);
    }
    comment_chain chain;
    const questionnaire_room wanted =
        run_questionnaire_within(run, typed, with_comments, fill, listener, &chain.first);
    if (wanted.events <= run.events.capacity() && wanted.said <= run.said.capacity()) {
      run.comments = chain.lines();
      return run;
    }
    room = wanted;
  }
}

// How many questions the questionnaire asks in all on typed when every question it asks after
// those lines takes Enter alone, or its lowest answer where Enter alone gives none: a question
// asked again after a rejected answer counts once.
int count_questions(const std::string& typed);

struct comment_run {
  int sts;                         // what get_new_kem_comment returned
  int reads;                       // the lines it read, the one that ended the entry included
  std::vector<std::string> lines;  // the comment lines it chained, in order
};

// The comment entry alone on typed as run_comment_entry makes it, allocating nothing: it leaves
// the lines chained at *lines, sets reads, and returns the entry's result.
int run_comment_entry_within(const std::string& typed, text_block** lines, int& reads);

// Runs the comment entry alone on typed.
inline comment_run run_comment_entry(const std::string& typed) {
  comment_run run = {};
  comment_chain chain;
  run.sts = run_comment_entry_within(typed, &chain.first, run.reads);
  run.lines = chain.lines();
  return run;
}

// Whether the comment entry ends at the first line of typed (with its line end) and keeps
// nothing of it: typed as the answers' first line (first), or after a line it kept.
bool comment_entry_ends_at(const std::string& typed, bool first);

// The judgement as output_argument_taken makes it, allocating nothing: the refusal's words are
// kept within the capacity reserved in refusal, and name gets the 8.3 name (empty when refused).
bool output_argument_taken_within(char* argument, char (&name)[OUTFILE_NAME_SIZE],
                                  std::string& refusal);

// Whether 'kemforge ARGUMENT' goes on to its questions: true with the name of the file it makes,
// or false with the words it prints instead (after its banner).
inline bool output_argument_taken(const char* argument, std::string& name, std::string& refusal) {
  std::string typed = argument;  // the command line's argument, as kemforge's main gets it
  refusal.clear();
  refusal.reserve(2 * typed.size() + 512);  // a refusal names the argument at most twice
  char name_83[OUTFILE_NAME_SIZE];
  if (!output_argument_taken_within(&typed[0], name_83, refusal)) return false;
  name = name_83;
  return true;
}

struct created_file {
  int sts;           // 0 when the file was written; else what create_new_kem returned, or 1
                     // for an argument kemforge refuses before any question
  std::string name;  // the file's name (outfile_name), empty for a refused argument
  std::string said;  // what kemforge would have printed after its banner: its last
                     // CREATED_SAID_KEPT bytes where it printed more
};

// CREATE as create_from_answers makes it, allocating nothing: what kemforge says is kept within
// the capacity reserved in said (its last bytes where it says more). Returns the status.
int create_from_answers_within(char* argument, const std::string& answers, std::string& said,
                               char (&name)[OUTFILE_NAME_SIZE]);

constexpr size_t CREATED_SAID_KEPT = 65536;  // the questions and their words, many times over

// CREATE as 'kemforge ARGUMENT < answers' runs it, for a face that makes many files in one run:
// the argument judged and named as kemforge's command line does (its refusals and, where the
// system has Windows' names, a name Windows can never give a file), then the questionnaire and
// the comment entry on the answers, and the file written into the current directory through
// the same writer, so that its bytes are kemforge's. Nothing is read from standard input or
// written to standard output; the global names of the run (outfile_path, outfile_name) are
// set as process_args sets them.
inline created_file create_from_answers(const char* argument, const std::string& answers) {
  std::string typed = argument;
  created_file made = {1, "", ""};
  made.said.reserve(2 * typed.size() + CREATED_SAID_KEPT);
  char name_83[OUTFILE_NAME_SIZE];
  made.sts = create_from_answers_within(&typed[0], answers, made.said, name_83);
  made.name = name_83;
  return made;
}

// Whether the comment entry ends at this typed line (without its line end) and keeps nothing of
// it: typed as the answers' first line (first), or after a line it kept.
inline bool comment_line_ends_entry(const std::string& line, bool first) {
  return comment_entry_ends_at(line + "\n", first);
}
