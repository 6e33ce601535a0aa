// Runs the CREATE questionnaire on answers of kemcheck's own, in the program, to learn what
// CREATE writes for them. kemcheck knows what CREATE can write only this way: by asking the
// questionnaire itself, never by a second copy of its rules.
#pragma once

#include <string>
#include <vector>

#include "commands/question.h"
#include "model/kem_info.h"

using answer_list = std::vector<int>;

// Puts the catalogue's custom row back as the program starts when it ends: the functions below
// run the questionnaire, whose comm-mode question writes that row, and are called while one
// lives. Each trial reads its answers from memory and prints nothing.
struct trial_session {
  trial_session();
  ~trial_session();
  trial_session(const trial_session&) = delete;
  trial_session& operator=(const trial_session&) = delete;
};

// One way of answering the questions of one side, and the side it gives.
struct side_path {
  answer_list answers;
  kem_side_info side;
  int sts;  // the questionnaire's result when this side ends the questions (0, or -1)
};

// Every way the questions of side `side_index` end, after the answers in prefix, with the
// answers of each question taken from 1 to 12. When two sides are asked and side_index is 0,
// the questions end at side B's first question. Answers a question rejects are not tried
// further, so each path is as short as the questions allow. Of the ways that give the same
// side only the first is kept, unless every_way is set.
std::vector<side_path> side_paths(const answer_list& prefix, int side_index, int num_sides,
                                  bool every_way = false);

// A question that one of the answers met: answers[answer] answered it.
struct question_met {
  question_kind kind;
  char side;  // 'A', 'B' or 0
  bool has_default;
  int default_value;  // what an empty answer gives, when has_default
  int answer;         // index in the answers
};

// The questions the answers meet, in order, each with the answer that it took (a rejected
// answer's question is met again by the next answer). Also gives the questionnaire's result.
std::vector<question_met> questions_met(const answer_list& answers, int& sts);

// The answers to the platform questions that give the hardware kind, the firmware kind, the
// firmware version and the number of sides; empty when the questionnaire takes no such answers.
answer_list platform_answers_for(int hw_type, int firmware_type, int firmware_version,
                                 int num_sides);

// The questionnaire's result for the answers (0, -1 or QUESTIONNAIRE_INPUT_ENDED), with the record
// it filled in info.
int trial_record(const answer_list& answers, kem_info& info);

// The catalogue's rows as the questionnaire leaves them after the answers, as bytes: the one
// table it writes, and with the platform answers all that one side's questions carry to the
// next.
std::string catalogue_after(const answer_list& answers);

// The texts of the answers, one a line, as a user types them.
std::string answers_text(const answer_list& answers);
