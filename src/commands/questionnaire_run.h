// CREATE's questionnaire and comment entry run on answers given as text, as a user would type
// them at the console, for the faces that show or judge a run instead of holding a console
// (kemcheck's trials and replays, the page). Nothing is read from standard input or written to
// standard output: what the console would show is handed back with what the run asked, told and
// filled in.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "commands/question.h"
#include "model/kem_info.h"

// What the questionnaire did, in order.
struct questionnaire_event {
  enum kind_t { ASKED, TOLD, REJECTED } what;
  question asked;    // for ASKED and REJECTED: the question
  std::string told;  // for TOLD: the line told without asking
  int reads;         // answer lines read before it came: for ASKED, the next one answers it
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

// Runs the questionnaire on typed (lines and their line ends), starting as the program starts:
// the catalogue's custom row put back, every byte of the record set to fill before the
// questionnaire's defaults (so that a caller can tell the fields no question set). With
// with_comments, the comment entry follows accepted questions on the same answers.
questionnaire_run run_questionnaire(const std::string& typed, bool with_comments = false,
                                    unsigned char fill = 0,
                                    const questionnaire_listener* listener = nullptr);

// How many questions the questionnaire asks in all on typed when every question it asks after
// those lines takes Enter alone, or its lowest answer where Enter alone gives none: a question
// asked again after a rejected answer counts once.
int count_questions(const std::string& typed);

struct comment_run {
  int sts;                         // what get_new_kem_comment returned
  int reads;                       // the lines it read, the one that ended the entry included
  std::vector<std::string> lines;  // the comment lines it chained, in order
};

// Runs the comment entry alone on typed.
comment_run run_comment_entry(const std::string& typed);

// CREATE as 'kemforge ARGUMENT < answers' runs it, for a face that makes many files in one run:
// the argument judged and named as kemforge's command line does (its refusals and, where the
// system has Windows' names, a name Windows can never give a file), then the questionnaire and
// the comment entry on the answers, and the file written into the current directory through
// the same writer, so that its bytes are kemforge's. Nothing is read from standard input or
// written to standard output; the global names of the run (outfile_path, outfile_name) are
// set as process_args sets them.
// Whether 'kemforge ARGUMENT' goes on to its questions: true with the name of the file it makes,
// or false with the words it prints instead (after its banner).
bool output_argument_taken(const char* argument, std::string& name, std::string& refusal);

struct created_file {
  int sts;           // 0 when the file was written; else what create_new_kem returned, or 1
                     // for an argument kemforge refuses before any question
  std::string name;  // the file's name (outfile_name), empty for a refused argument
  std::string said;  // what kemforge would have printed after its banner
};
created_file create_from_answers(const char* argument, const std::string& answers);

// Whether the comment entry ends at this typed line (without its line end) and keeps nothing of
// it: typed as the answers' first line (first), or after a line it kept.
bool comment_line_ends_entry(const std::string& line, bool first);
