#include "check/trials.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

#include "commands/question.h"
#include "commands/questionnaire.h"
#include "commands/questionnaire_run.h"
#include "model/xcvr_catalogue.h"

namespace {

constexpr unsigned char FILL = 0x5A;  // what a field the questionnaire left alone holds
constexpr int HIGHEST_ANSWER = 12;    // no menu of the questionnaire goes beyond it
constexpr int MOST_ANSWERS_A_SIDE = 6;

struct trial_outcome {
  int sts;        // what get_new_kem_info returned
  int reads;      // answers the questionnaire read, the one that found the input ended included
  kem_info info;  // the record it filled; fields it left alone hold the fill pattern
};

// What a trial gave: the record, and whether the last answer given was rejected.
struct trial_result {
  trial_outcome outcome;
  bool last_rejected;
};

trial_result run(const answer_list& answers) {
  const questionnaire_run ran = run_questionnaire(answers_text(answers), false, FILL);
  trial_result result = {{ran.sts, ran.reads, ran.info}, false};
  // The last answer was rejected when a rejection came after the read of it.
  for (const questionnaire_event& e : ran.events)
    if (e.what == questionnaire_event::REJECTED)
      result.last_rejected = !answers.empty() && e.reads == static_cast<int>(answers.size());
  return result;
}

bool same_side(const kem_side_info& a, const kem_side_info& b) {
  return memcmp(&a, &b, sizeof a) == 0;
}

// The side was filled to its end: the identifier is the last thing the questions set.
bool side_complete(const kem_side_info& side) {
  static_assert(sizeof(int16_t) == 2, "fill pattern of a 16-bit field");
  return side.progid[7] != FILL && side.clock_rate != static_cast<int16_t>(FILL * 0x101);
}

}  // namespace

trial_session::trial_session() = default;

trial_session::~trial_session() { xcvr_restore_custom_row(); }

std::string answers_text(const answer_list& answers) {
  std::string text;
  for (int answer : answers) text += std::to_string(answer) + "\n";
  return text;
}

namespace {

std::vector<side_path> find_side_paths(const answer_list& prefix, int side_index, int num_sides,
                                       bool every_way) {
  // The questions of side A in a two-sided run end where side B's first question finds the
  // input ended; otherwise the run ends with the questionnaire.
  const bool ends_at_side_b = side_index == 0 && num_sides == 2;
  const int after = ends_at_side_b ? 1 : 0;
  std::vector<side_path> found;
  std::vector<answer_list> open = {prefix};
  for (int depth = 0; depth < MOST_ANSWERS_A_SIDE && !open.empty(); ++depth) {
    std::vector<answer_list> next;
    for (const answer_list& start : open) {
      for (int value = 1; value <= HIGHEST_ANSWER; ++value) {
        answer_list answers = start;
        answers.push_back(value);
        trial_result result = run(answers);
        const int given = static_cast<int>(answers.size());
        // A rejected answer only asks the question again: no further way of answering.
        if (result.last_rejected) continue;
        const kem_side_info& side = result.outcome.info.side_info[side_index];
        if (result.outcome.reads == given + after && side_complete(side) &&
            (ends_at_side_b ? result.outcome.sts == QUESTIONNAIRE_INPUT_ENDED
                            : result.outcome.sts != QUESTIONNAIRE_INPUT_ENDED)) {
          bool known = false;
          for (const side_path& path : found)
            known = known || (!every_way && same_side(path.side, side));
          if (!known) found.push_back({answers, side, result.outcome.sts});
          continue;
        }
        // A further question of this side read the end of the input. (Side B's first question
        // reads it too, but only once side A is complete, which makes a leaf above.)
        if (result.outcome.reads > given) next.push_back(answers);
      }
    }
    open.swap(next);
  }
  return found;
}

}  // namespace

std::vector<side_path> side_paths(const answer_list& prefix, int side_index, int num_sides,
                                  bool every_way) {
  // Each run starts from the catalogue as the program starts, so the same call finds the same
  // ways: side A's ways after a platform's answers are kept, for the checks of the sides and
  // the search for answers ask for the same ones, and each set costs hundreds of runs. A few
  // sets are kept (one a platform, firmware kind, revision and number of sides), so that a
  // long-lived server holds no more.
  constexpr size_t KEPT_SETS = 16;
  using call = std::tuple<answer_list, int, bool>;
  static std::map<call, std::vector<side_path>> side_a_ways;
  if (side_index == 0) {
    const call key{prefix, num_sides, every_way};
    if (const auto kept = side_a_ways.find(key); kept != side_a_ways.end()) return kept->second;
    std::vector<side_path> found = find_side_paths(prefix, side_index, num_sides, every_way);
    if (side_a_ways.size() >= KEPT_SETS) side_a_ways.clear();
    side_a_ways.emplace(key, found);
    return found;
  }
  return find_side_paths(prefix, side_index, num_sides, every_way);
}

answer_list platform_answers_for(int hw_type, int firmware_type, int firmware_version,
                                 int num_sides) {
  const answer_list candidates[] = {
      {hw_type, firmware_version, num_sides},
      {hw_type, 1, firmware_version, num_sides},
      {hw_type, 2, firmware_version, num_sides},
  };
  for (const answer_list& answers : candidates) {
    trial_outcome outcome = run(answers).outcome;
    // The platform questions end, and the first side question finds the input ended.
    if (outcome.sts == QUESTIONNAIRE_INPUT_ENDED &&
        outcome.reads == static_cast<int>(answers.size()) + 1 && outcome.info.hw_type == hw_type &&
        outcome.info.firmware_type == firmware_type &&
        outcome.info.side_b_defined == (num_sides == 2 ? 1 : 0) &&
        outcome.info.side_info[0].system_rev == static_cast<int16_t>(FILL * 0x101))
      return answers;
  }
  return {};
}

int trial_record(const answer_list& answers, kem_info& info) {
  const trial_outcome outcome = run(answers).outcome;
  info = outcome.info;
  return outcome.sts;
}

std::string catalogue_after(const answer_list& answers) {
  run(answers);
  return std::string(reinterpret_cast<const char*>(xcvr_data), sizeof xcvr_data);
}

std::vector<question_met> questions_met(const answer_list& answers, int& sts) {
  const questionnaire_run ran = run_questionnaire(answers_text(answers), false, FILL);
  sts = ran.sts;
  std::vector<question_met> met;
  for (const questionnaire_event& e : ran.events) {
    const question& q = e.asked;
    // The next read is the answer: reads counts those before it.
    if (e.what == questionnaire_event::ASKED)
      met.push_back({q.kind, q.side, q.has_default, q.default_value, e.reads});
  }
  return met;
}
