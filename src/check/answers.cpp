// The search tries answers through the questionnaire (trials.h) until a run writes exactly the
// file's sides, then types the comment lines through the comment entry, then writes the
// result and compares it with the file line by line. What does not match is named as it stands.

#include "check/answers.h"

#include <cstdio>
#include <cstring>

#include "check/trials.h"
#include "command_line.h"
#include "commands/comment_entry.h"
#include "file/kem_writer.h"
#include "platform/console.h"
#include "platform/scratch_file.h"

namespace {

// The parameter is a plain pointer despite its [15], so the caller must pass at least 15 values.
std::string buffer_text(const uint16_t values[15]) {
  std::string text;
  for (int i = 0; i < 15; ++i) text += (i > 0 ? " " : "") + std::to_string(values[i]);
  return text;
}

// The fields in which two sides differ, as "name: the file has X, ... Y".
std::vector<std::string> differences(const kem_side_info& file, const kem_side_info& written) {
  // Gives text for the reasons; the search itself decides by comparing the whole structs, so an
  // empty list here does not prove two sides equal.
  std::vector<std::string> found;
  auto compare = [&](const char* name, const std::string& a, const std::string& b) {
    if (a != b)
      found.push_back(std::string(name) + ": the file has " + a +
                      ", the nearest description the questionnaire writes has " + b);
  };
  compare("program identifier", identifier_text(file.progid), identifier_text(written.progid));
  compare("buffer values", buffer_text(file.buffer_vals), buffer_text(written.buffer_vals));
  compare("processor model", std::to_string(file.tavic_model), std::to_string(written.tavic_model));
  compare("clock code", std::to_string(file.clock_rate), std::to_string(written.clock_rate));
  compare("bit-rate code", std::to_string(file.bit_rate), std::to_string(written.bit_rate));
  compare("medium code", std::to_string(file.medium), std::to_string(written.medium));
  compare("firmware revision", std::to_string(file.system_rev), std::to_string(written.system_rev));
  compare("internal memory", std::to_string(file.internal_ram),
          std::to_string(written.internal_ram));
  compare("external memory", std::to_string(file.external_ram),
          std::to_string(written.external_ram));
  return found;
}

// The way of answering a side that comes nearest to it: fewest fields apart.
struct nearest {
  std::vector<std::string> fields;
  // Tells "nothing tried yet" from a candidate with no named field apart, since fields is empty in
  // both cases.
  bool any = false;
};

void note_nearest(nearest& best, const kem_side_info& file, const kem_side_info& written) {
  std::vector<std::string> fields = differences(file, written);
  // The strict comparison keeps the earliest of several candidates that are equally near.
  if (!best.any || fields.size() < best.fields.size()) {
    best.fields = fields;
    best.any = true;
  }
}

// A comment line typed at the comment entry gives exactly this comment.
bool comment_types_as_itself(const std::string& comment) {
  // The first line end finishes the comment, the second makes the empty line that ends the entry.
  std::string typed = comment + "\n\n";
  console_attach_text(typed.data(), typed.size());
  text_block* chain = nullptr;
  get_new_kem_comment(&chain);
  // Exactly one block must come back: a comment too long for a block is split over several, and
  // then next_p is set.
  bool same = chain != nullptr && chain->next_p == nullptr && comment == chain->text;
  free_text_chain(chain);
  return same;
}

// The lines kemforge writes for the description, CRs dropped.
bool written_lines(const kem_info& info, const char* name, std::vector<std::string>& lines) {
  FILE* scratch = scratch_file_create();
  if (scratch == nullptr) return false;
  write_kem_file(scratch, name, info, prog_name, prog_ver_maj, prog_ver_min, kem_version);
  // The stream was just written, so it must be repositioned before it may be read.
  rewind(scratch);
  lines.clear();
  std::string line;
  // An int, so that EOF stays distinct from a byte of value 255.
  int c;
  while ((c = fgetc(scratch)) != EOF) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  // fgetc returns EOF for a read error as well as for the end, and the stream must be asked before
  // it is closed.
  bool ok = ferror(scratch) == 0;
  fclose(scratch);
  return ok;
}

}  // namespace

// Works in stages, each of which returns with its reasons when it fails: the platform, the sides,
// the comments, then the written lines. found stays false and answers empty until all of them have
// passed.
answers_result find_answers(const file_report& report) {
  answers_result result = {false, "", {}};
  const kem_info& target = report.info;
  const int num_sides = target.side_b_defined != 0 ? 2 : 1;
  answer_list answers;
  bool platform_found = false;
  nearest near[2];
  {
    // The session lasts to the end of this block, so the comment lines are tried within it too.
    trial_session session;
    // Platforms are tried in numeric order and the loop stops at the first that gives answers, so
    // the lowest matching number wins.
    for (int hw = RTR_HW_MODULE; hw <= RTR_HW_PD301 && answers.empty(); ++hw) {
      answer_list prefix =
          platform_answers_for(hw, target.firmware_type, target.side_info[0].system_rev, num_sides);
      if (prefix.empty()) continue;
      // Separates the two failures reported below: no platform fits, or a platform fits but its
      // sides do not.
      platform_found = true;
      for (const side_path& a : side_paths(prefix, 0, num_sides)) {
        note_nearest(near[0], target.side_info[0], a.side);
        // Compares every byte, padding included, so both structs must have been filled in the same
        // way.
        if (memcmp(&a.side, &target.side_info[0], sizeof a.side) != 0) continue;
        if (num_sides == 1) {
          if (a.sts == 0) answers = a.answers;
          break;
        }
        // Side B is searched from the answers that gave this side A, so b.answers covers both
        // sides. If no B fits, the next way of giving the same side A is tried.
        for (const side_path& b : side_paths(a.answers, 1, 2)) {
          note_nearest(near[1], target.side_info[1], b.side);
          if (b.sts == 0 && memcmp(&b.side, &target.side_info[1], sizeof b.side) == 0) {
            answers = b.answers;
            break;
          }
        }
        if (!answers.empty()) break;
      }
    }
    if (!answers.empty()) {
      // Goes through all the comments rather than stopping at the first bad one, so each gets its
      // own reason.
      for (size_t i = 0; i < report.comments.size(); ++i)
        if (!comment_types_as_itself(report.comments[i]))
          result.reasons.push_back("comment line " + std::to_string(i + 1) + " (\"" +
                                   report.comments[i] +
                                   "\") cannot be typed at the comment entry as it stands");
    }
  }

  if (!platform_found) {
    result.reasons.push_back(std::string("no answers to the platform questions give firmware ") +
                             firmware_word(target.firmware_type) + " with firmware revision " +
                             std::to_string(target.side_info[0].system_rev) + " and " +
                             (num_sides == 2 ? "two sides" : "one side"));
    return result;
  }
  if (answers.empty()) {
    for (int s = 0; s < num_sides; ++s) {
      // Side B has no nearest candidate when no side A matched, because its search was then not
      // reached.
      if (!near[s].any) continue;
      for (const std::string& field : near[s].fields)
        result.reasons.push_back(std::string("side ") + (s == 0 ? "A" : "B") + ": " + field);
    }
    // Reached when the nearest candidates differ in no named field, for example when side B
    // matches but its run ended with a nonzero status.
    if (result.reasons.empty()) result.reasons.push_back("no answers give these sides together");
    return result;
  }
  if (!result.reasons.empty()) return result;

  // Written as kemforge writes it, the description must give the file's own lines.
  kem_info written = target;
  text_block* chain = nullptr;
  // tail points at the link to fill next, first chain itself and then each block's next_p, so the
  // comments keep their order without a special case for the first.
  text_block** tail = &chain;
  for (const std::string& comment : report.comments) {
    text_block* block = text_block_new();
    if (block == nullptr) break;
    // Nothing is cut off here: each comment has already come back whole from the comment entry in
    // a single block.
    snprintf(block->text, sizeof block->text, "%s", comment.c_str());
    block->next_p = nullptr;
    *tail = block;
    tail = &block->next_p;
  }
  // Replaces the pointer in the copy; the report's own comment chain is left alone.
  written.comment_p = chain;
  std::vector<std::string> lines;
  bool wrote = written_lines(written, "NAME.KEM", lines);
  // written.comment_p dangles from here on, so written must not be used below.
  free_text_chain(chain);
  if (!wrote) {
    result.reasons.push_back("no scratch file for comparing the lines could be made");
    return result;
  }
  const size_t count = lines.size() > report.lines.size() ? lines.size() : report.lines.size();
  // Index 3 is the fourth line: the first three may differ without a reason being given.
  for (size_t i = 3; i < count; ++i) {
    const bool in_file = i < report.lines.size(), in_written = i < lines.size();
    if (in_file && in_written && report.lines[i] == lines[i]) continue;
    std::string where = "line " + std::to_string(i + 1);
    if (!in_written)
      result.reasons.push_back(where + " (\"" + report.lines[i] +
                               "\"): kemforge writes nothing after the comment lines");
    else if (!in_file)
      result.reasons.push_back(where + ": the file ends where kemforge writes \"" + lines[i] +
                               "\"");
    else
      result.reasons.push_back(where + " reads \"" + report.lines[i] +
                               "\" where kemforge writes \"" + lines[i] + "\"");
    // The first difference is enough, since one line added or left out would shift all those after
    // it.
    break;
  }
  if (!result.reasons.empty()) return result;

  result.found = true;
  result.answers = answers_text(answers);
  for (const std::string& comment : report.comments) result.answers += comment + "\n";
  // The empty line that ends the comment entry, written even when there are no comments.
  result.answers += "\n";
  return result;
}
