// What the questionnaire writes for two sides is learned by running it with two sides (trials.h),
// never by a copy of its rules: a platform may refuse a pair of sides it writes one by one.

#include "check/joined_sides.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "check/trials.h"
#include "model/code_names.h"

namespace {

// The kinds of the questionnaire that give a file of this kind: a file does not tell the router
// module from the router core module.
std::vector<router_hw_type> kinds_for(router_hw_type file_kind) {
  if (file_kind == RTR_HW_MODULE) return {RTR_HW_MODULE, RTR_HW_STICK};
  return {file_kind};
}

const char* kind_words(router_hw_type kind) {
  switch (kind) {
    case RTR_HW_MODULE:
      return "the router module";
    case RTR_HW_STICK:
      return "the router core module";
    case RTR_HW_PD300:
      return "the Protodeck 3.00";
    default:
      return "the Protodeck 3.01";
  }
}

// The ways the questions of a side end after the answers, learned once for each answer list.
const std::vector<side_path>& paths_after(const answer_list& answers, int side_index) {
  static std::map<std::pair<answer_list, int>, std::vector<side_path>> learned;
  const auto key = std::make_pair(answers, side_index);
  auto found = learned.find(key);
  if (found == learned.end()) {
    trial_session session;
    found = learned.emplace(key, side_paths(answers, side_index, 2)).first;
  }
  return found->second;
}

// The same side as far as the questions decide it: the channel and, where the identifier names
// the transceiver, its firmware, transceiver and model bytes.
bool same_side(const kem_side_info& written, const kem_side_info& read, bool with_id) {
  return written.clock_rate == read.clock_rate && written.bit_rate == read.bit_rate &&
         written.medium == read.medium &&
         (!with_id || (written.progid[5] == read.progid[5] && written.progid[6] == read.progid[6] &&
                       written.progid[7] == read.progid[7]));
}

// How far one kind of the questionnaire comes towards the file's two sides.
enum pair_outcome { NOT_THIS_VERSION, NO_SIDE_A, NO_SIDE_B, REFUSED, WRITTEN };

pair_outcome try_kind(router_hw_type kind, const kem_info& info, bool with_id) {
  const kem_side_info& a = info.side_info[0];
  const kem_side_info& b = info.side_info[1];
  const answer_list prefix = platform_answers_for(kind, info.firmware_type, a.system_rev, 2);
  if (prefix.empty()) return NOT_THIS_VERSION;
  pair_outcome best = NO_SIDE_A;
  for (const side_path& first : paths_after(prefix, 0)) {
    if (!same_side(first.side, a, with_id)) continue;
    if (best < NO_SIDE_B) best = NO_SIDE_B;
    // A path's answers are all of them, the platform's included.
    for (const side_path& second : paths_after(first.answers, 1)) {
      if (!same_side(second.side, b, with_id)) continue;
      if (second.sts == 0) return WRITTEN;
      best = REFUSED;
    }
  }
  return best;
}

std::string side_words(const kem_side_info& side, bool with_id) {
  const auto or_code = [](const char* name, int code) {
    return name != nullptr ? std::string(name) : std::to_string(code);
  };
  std::string words;
  if (with_id) words = or_code(transceiver_name(side.progid[6]), side.progid[6]) + " at ";
  words += or_code(bit_rate_name(side.bit_rate), side.bit_rate) + ", clock " +
           or_code(clock_name(side.clock_rate), side.clock_rate);
  if (!with_id) words += ", " + or_code(medium_name(side.medium), side.medium);
  return words;
}

}  // namespace

void check_joined_sides(file_report& report) {
  const kem_info& info = report.info;
  if (!report.accepted || info.side_b_defined == 0) return;
  // The side checks said what is wrong with a side, or a slip of an edit explains what they
  // found: a note on the pair would only distract.
  if (std::any_of(report.problems.begin(), report.problems.end(),
                  [](const check_problem& p) { return p.side != 0 || p.slip; }))
    return;
  const bool with_id = identifier_names_transceiver(info.hw_type);
  std::string reasons;
  for (router_hw_type kind : kinds_for(info.hw_type)) {
    const pair_outcome outcome = try_kind(kind, info, with_id);
    if (outcome == WRITTEN) return;
    const char* why = outcome == NO_SIDE_A   ? "writes no such side A"
                      : outcome == NO_SIDE_B ? "writes no such side B beside it"
                      : outcome == REFUSED   ? "writes each of them, but refuses the two together"
                                             : nullptr;
    if (why == nullptr) continue;  // this kind takes no such firmware
    reasons += reasons.empty() ? ": " : "; ";
    reasons += std::string(kind_words(kind)) + " " + why;
  }
  if (reasons.empty()) return;  // the firmware revision's own warning says what is wrong
  const std::string message =
      "sides A (" + side_words(info.side_info[0], with_id) + ") and B (" +
      side_words(info.side_info[1], with_id) +
      ") are each a side the questionnaire writes, but it never writes the two in one file" +
      reasons +
      "; the file is still valid (the reader takes it, and JOIN makes such files from two "
      "one-sided ones), but --answers finds no answers that write it";
  check_problem note = {false, 0, 0, message, "joined-sides"};
  note.note = true;
  note.alone = true;
  report.problems.insert(report.problems.begin(), note);
}
