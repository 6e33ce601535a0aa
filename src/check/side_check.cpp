// Warnings about the sides of a file the reader takes: what the questionnaire never writes. The
// sides CREATE can write are learned by running the questionnaire (trials.h), and each side is
// measured against them; the identifier's own form against the platform side A gives the file.

#include "check/side_check.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <tuple>

#include "check/fixes.h"
#include "check/trials.h"
#include "model/code_names.h"
#include "model/xcvr_catalogue.h"

namespace {

// ---- what CREATE writes ----

struct written_side {
  router_fw_type firmware_type;
  kem_side_info side;
};

// The kinds whose sides CREATE writes for a file of this kind (which cannot tell the router
// module from the router core module).
bool kind_matches(router_hw_type written, router_hw_type read) {
  // One-way on purpose: a file read as RTR_HW_MODULE accepts sides written for RTR_HW_STICK, but a
  // file read as RTR_HW_STICK does not accept those written for RTR_HW_MODULE.
  return written == read || (read == RTR_HW_MODULE && written == RTR_HW_STICK);
}

// Every side the questionnaire writes for a file of this kind (kind_matches), on every firmware
// kind, in the order of the platforms. Each platform's are learned once, when a file that needs
// them is first checked: running the questionnaire through every platform took as long as
// reading a file of 50,000 comment lines.
const std::vector<written_side>& written_sides(router_hw_type kind) {
  static std::vector<written_side> platform_sides[RTR_HW_PD301 + 1];
  static bool learned[RTR_HW_PD301 + 1] = {};
  static std::vector<written_side> kind_sides[RTR_HW_PD301 + 1];
  static bool gathered[RTR_HW_PD301 + 1] = {};
  static const std::vector<written_side> none;
  if (kind < RTR_HW_MODULE || kind > RTR_HW_PD301) return none;
  if (gathered[kind]) return kind_sides[kind];
  for (int hw = RTR_HW_MODULE; hw <= RTR_HW_PD301; ++hw) {
    if (!kind_matches(static_cast<router_hw_type>(hw), kind)) continue;
    std::vector<written_side>& sides = platform_sides[hw];
    if (!learned[hw]) {
      learned[hw] = true;
      trial_session session;
      for (int fw = REPEATER; fw <= FLEXIBLE; ++fw) {
        answer_list prefix = platform_answers_for(hw, fw, 3, 1);
        if (prefix.empty()) continue;
        std::vector<side_path> paths = side_paths(prefix, 0, 1);
        std::transform(paths.begin(), paths.end(), std::back_inserter(sides),
                       [fw](const side_path& path) {
                         return written_side{static_cast<router_fw_type>(fw), path.side};
                       });
      }
    }
    kind_sides[kind].insert(kind_sides[kind].end(), sides.begin(), sides.end());
  }
  gathered[kind] = true;
  return kind_sides[kind];
}

// The channel of a side: what its questions decide, apart from the platform's part of the
// identifier. Buffer values, memory figures, processor model and revision are the user's.
bool same_channel(const kem_side_info& a, const kem_side_info& b, bool with_identifier) {
  // With the identifier, bytes 5, 6 and 7 must be equal too: the firmware kind, the transceiver id
  // and the model byte. Bytes 0 to 4 are left to check_identifier.
  return a.clock_rate == b.clock_rate && a.bit_rate == b.bit_rate && a.medium == b.medium &&
         (!with_identifier || memcmp(a.progid + 5, b.progid + 5, 3) == 0);
}

// Joins the names for a message: one value gives "a", two give "a or b", three give "a, b or c". A
// value that has no name appears as its number, and an empty list gives an empty text.
std::string list_of(const std::vector<int>& values, const char* (*name)(int)) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += i + 1 == values.size() ? " or " : ", ";
    const char* shown = name(values[i]);
    text += shown != nullptr ? shown : std::to_string(values[i]);
  }
  return text;
}

void add_unique(std::vector<int>& values, int value) {
  // Values keep the order in which they were first met, so element 0 is the first one learned;
  // messages that quote a single value rely on that.
  if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

// A figure of a side's parameter line (from 1), and a byte of its identifier (from 0).
line_place parameter_value(const file_report& report, int side_index, int value) {
  return field_place(report.map, 10 + side_index, value,
                     " \t\v\f");  // the blanks the reader passes over
}
line_place identifier_byte(const file_report& report, int side_index, int byte) {
  return field_place(report.map, 6 + side_index, byte + 1, ":");
}

// ---- the channel rules ----

// One side's channel against the sides CREATE writes on the file's platform, as the rules below
// take it.
struct channel_check {
  file_report& report;
  int side_index;
  const kem_side_info& side;
  bool with_id;  // the identifier names the transceiver (and the firmware kind, and the model)
  bool written = false;  // CREATE writes this very channel; then nothing below is gathered
  // The other sides CREATE writes for a file of this kind (and firmware kind, where with_id).
  std::vector<const kem_side_info*> same_kind;
  // What CREATE writes with this side's transceiver id: its rates; at this side's rate, its
  // clocks (the fastest first), media and firmware bytes; at this rate and clock, model bytes.
  std::vector<int> rates, clocks, media, model_bytes, firmware_bytes;
  const char* code = nullptr;  // the code of the rule at work
  bool warned = false;         // a rule has warned about this side's channel

  channel_check(file_report& r, int index);
  int id() const { return side.progid[6]; }
  check_problem& warn(line_place place, const std::string& text);
  // Identifier bytes derive from the other answers: where one value fits, setting it is sure.
  void set_byte(check_problem& problem, int byte, int value) const;
};

channel_check::channel_check(file_report& r, int index)
    : report(r),
      side_index(index),
      side(r.info.side_info[index]),
      with_id(identifier_names_transceiver(r.info.hw_type)) {
  for (const written_side& w : written_sides(report.info.hw_type)) {
    if (with_id && w.firmware_type != report.info.firmware_type) continue;
    if (same_channel(w.side, side, with_id)) {
      written = true;
      return;
    }
    same_kind.push_back(&w.side);
  }
  for (const kem_side_info* w : same_kind) {
    if (w->progid[6] != id()) continue;
    add_unique(rates, w->bit_rate);
    if (w->bit_rate != side.bit_rate) continue;
    add_unique(clocks, w->clock_rate);
    add_unique(media, w->medium);
    add_unique(firmware_bytes, w->progid[5]);
    if (w->clock_rate == side.clock_rate) add_unique(model_bytes, w->progid[7]);
  }
  // Clocks in the order of the menu, which lists the fastest first.
  std::sort(clocks.begin(), clocks.end(), std::greater<int>());
}

check_problem& channel_check::warn(line_place place, const std::string& text) {
  const char letter = side_index == 0 ? 'A' : 'B';
  report.problems.push_back(
      {false, place.line, place.column, format_message("side %c: ", letter) + text, code});
  warned = true;
  return report.problems.back();
}

void channel_check::set_byte(check_problem& problem, int byte, int value) const {
  problem.fix = run_fix(report.map, identifier_byte(report, side_index, byte), is_hex_digit,
                        format_message("%02X", value),
                        format_message("set identifier byte %d to %02X", byte, value));
}

bool contains(const std::vector<int>& values, int value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Each rule warns about the side's channel where it finds fault, and returns true when nothing
// after it is worth saying.

bool unknown_bit_rate(channel_check& c) {
  if (bit_rate_name(c.side.bit_rate) == nullptr)
    c.warn(parameter_value(c.report, c.side_index, 3),
           format_message("bit-rate code %d is none of the codes 0 to %d", c.side.bit_rate,
                          COMM_RATE_COUNT - 1));
  return false;
}

bool unknown_clock(channel_check& c) {
  if (clock_name(c.side.clock_rate) == nullptr)
    c.warn(parameter_value(c.report, c.side_index, 2),
           format_message("clock code %d is none of the codes 1 to %d", c.side.clock_rate,
                          CLOCK_CHOICE_COUNT));
  return false;
}

bool unknown_medium(channel_check& c) {
  if (medium_name(c.side.medium) == nullptr)
    c.warn(parameter_value(c.report, c.side_index, 4),
           format_message("medium code %d is none of the codes 0 to %d", c.side.medium,
                          USER_SPECIAL_PURPOSE));
  return false;
}

// Where the identifier names no transceiver, the rate and the medium tell the transceiver.
bool rate_not_on_medium(channel_check& c) {
  if (c.with_id ||
      std::any_of(c.same_kind.begin(), c.same_kind.end(), [&c](const kem_side_info* w) {
        return w->bit_rate == c.side.bit_rate && w->medium == c.side.medium;
      }))
    return false;
  c.warn(parameter_value(c.report, c.side_index, 3),
         format_message("no transceiver of the catalogue runs at %s on the medium %s",
                        bit_rate_name(c.side.bit_rate), medium_name(c.side.medium)));
  return true;
}

// ... and then it is the clock that CREATE never writes with them.
bool clock_not_on_medium(channel_check& c) {
  if (c.with_id) return false;
  std::vector<int> clocks;
  for (const kem_side_info* w : c.same_kind)
    if (w->bit_rate == c.side.bit_rate && w->medium == c.side.medium)
      add_unique(clocks, w->clock_rate);
  c.warn(parameter_value(c.report, c.side_index, 2),
         format_message("the clock %s is not offered at %s on the medium %s (%s are)",
                        clock_name(c.side.clock_rate), bit_rate_name(c.side.bit_rate),
                        medium_name(c.side.medium), list_of(clocks, clock_name).c_str()));
  return true;
}

bool unknown_transceiver(channel_check& c) {
  if (transceiver_name(c.id()) != nullptr) return false;
  c.warn(identifier_byte(c.report, c.side_index, 6),
         format_message(
             "transceiver id %d (identifier byte 6) is in no row or rate list of the catalogue",
             c.id()));
  return true;
}

bool transceiver_not_with_firmware(channel_check& c) {
  if (!c.rates.empty()) return false;
  c.warn(identifier_byte(c.report, c.side_index, 6),
         format_message("transceiver id %d (%s) is never written with firmware %s", c.id(),
                        transceiver_name(c.id()), firmware_word(c.report.info.firmware_type)));
  return true;
}

bool rate_not_offered(channel_check& c) {
  if (!c.clocks.empty()) return false;
  const char* xcvr = transceiver_name(c.id());
  // The same transceiver may run at this rate under an id of its own (a rate list's entry).
  int rate_id = -1;
  for (const kem_side_info* w : c.same_kind)
    if (w->bit_rate == c.side.bit_rate && transceiver_name(w->progid[6]) == xcvr)
      rate_id = w->progid[6];
  std::string fix = format_message(" (%s)", list_of(c.rates, bit_rate_name).c_str());
  if (rate_id >= 0)
    fix = format_message(": %s at %s has transceiver id %d, so set identifier byte 6 to %02X", xcvr,
                         bit_rate_name(c.side.bit_rate), rate_id, rate_id);
  c.warn(parameter_value(c.report, c.side_index, 3),
         format_message("the bit rate %s is not one that transceiver id %d (%s) offers%s",
                        bit_rate_name(c.side.bit_rate), c.id(), xcvr, fix.c_str()));
  return true;
}

bool clock_not_offered(channel_check& c) {
  if (contains(c.clocks, c.side.clock_rate)) return false;
  c.warn(parameter_value(c.report, c.side_index, 2),
         format_message("the clock %s is outside what transceiver id %d (%s) allows at "
                        "%s (%s)",
                        clock_name(c.side.clock_rate), c.id(), transceiver_name(c.id()),
                        bit_rate_name(c.side.bit_rate), list_of(c.clocks, clock_name).c_str()));
  return false;
}

bool wrong_medium(channel_check& c) {
  if (contains(c.media, c.side.medium)) return false;
  std::string medium = format_message(
      "the medium %s is not that of transceiver id %d (%s), "
      "which runs on %s",
      medium_name(c.side.medium), c.id(), transceiver_name(c.id()),
      list_of(c.media, medium_name).c_str());
  if (c.media.size() == 1)
    medium += format_message(": set the medium code (figure 4) to %d", c.media[0]);
  c.warn(parameter_value(c.report, c.side_index, 4), medium);
  return false;
}

bool firmware_byte_disagrees(channel_check& c) {
  const std::vector<int>& bytes = c.firmware_bytes;
  if (contains(bytes, c.side.progid[5])) return false;
  check_problem& problem = c.warn(
      identifier_byte(c.report, c.side_index, 5),
      format_message("identifier byte 5 (firmware kind) is %02X, which disagrees with the firmware "
                     "line's %s%s",
                     c.side.progid[5], firmware_word(c.report.info.firmware_type),
                     bytes.size() == 1
                         ? format_message(": set identifier byte 5 to %02X", bytes[0]).c_str()
                         : ""));
  if (bytes.size() == 1) c.set_byte(problem, 5, bytes[0]);
  return false;
}

// Only where the clock is one the transceiver allows: else the clock is the fault, not the byte.
bool model_byte_disagrees(channel_check& c) {
  const std::vector<int>& bytes = c.model_bytes;
  const uint8_t model = c.side.progid[7];
  if (!contains(c.clocks, c.side.clock_rate) || bytes.empty() || contains(bytes, model))
    return false;
  check_problem& problem = c.warn(
      identifier_byte(c.report, c.side_index, 7),
      format_message(
          "the model byte %02X (identifier byte 7, clock bit %d) disagrees with the "
          "clock %s%s",
          model, static_cast<int>(progid_model_of_byte(model).clock), clock_name(c.side.clock_rate),
          bytes.size() == 1 ? format_message(": set identifier byte 7 to %02X", bytes[0]).c_str()
                            : ""));
  if (bytes.size() == 1) c.set_byte(problem, 7, bytes[0]);
  return false;
}

// Each field is one CREATE writes with the others, but never all of them together.
bool never_written(channel_check& c) {
  if (!c.warned)
    c.warn(identifier_byte(c.report, c.side_index, 6),
           "this transceiver, bit rate, clock and medium together are never "
           "written by the questionnaire");
  return true;
}

struct channel_rule {
  const char* code;  // of the warning the rule gives
  bool (*check)(channel_check& c);
};

// The codes of the channel, each against its menu.
const channel_rule code_rules[] = {
    {"unknown-code", unknown_bit_rate},
    {"unknown-code", unknown_clock},
    {"unknown-code", unknown_medium},
};

// The channel against what CREATE writes, in the order of the warnings. Where the identifier
// names no transceiver, the first two rules end the check; from unknown_transceiver on, the
// identifier names one.
const channel_rule channel_rules[] = {
    {"no-such-channel", rate_not_on_medium},
    {"clock-not-offered", clock_not_on_medium},
    {"unknown-transceiver", unknown_transceiver},
    {"transceiver-firmware", transceiver_not_with_firmware},
    {"rate-not-offered", rate_not_offered},
    {"clock-not-offered", clock_not_offered},
    {"wrong-medium", wrong_medium},
    {"firmware-byte", firmware_byte_disagrees},
    {"model-byte", model_byte_disagrees},
    {"never-written", never_written},
};

// Warnings about the channel of one side that the reader took.
void check_channel(file_report& report, int side_index) {
  channel_check c(report, side_index);
  for (const channel_rule& rule : code_rules) {
    c.code = rule.code;
    rule.check(c);
  }
  // CREATE writes the channel, or a code is none: the channel rules would only repeat it.
  if (c.written || c.warned) return;
  for (const channel_rule& rule : channel_rules) {
    c.code = rule.code;
    if (rule.check(c)) return;
  }
}

// The platform kinds of the questionnaire that give a file of this kind.
std::vector<int> kinds_for(router_hw_type file_kind) {
  // The reverse of kind_matches: it must name the same kinds, or the version check and the side
  // checks would judge a file by different platforms.
  if (file_kind == RTR_HW_MODULE) return {RTR_HW_MODULE, RTR_HW_STICK};
  return {file_kind};
}

// Does some way of answering the platform questions give this firmware version?
// Each answer is learned once, as written_sides learns the sides: a file mended on trial asks
// the same again.
bool version_is_asked(const kem_info& info, int version) {
  static std::map<std::tuple<int, int, int>, bool> known;
  const auto key = std::make_tuple(static_cast<int>(info.hw_type),
                                   static_cast<int>(info.firmware_type), version);
  const auto found = known.find(key);
  if (found != known.end()) return found->second;
  bool asked = false;
  {
    trial_session session;
    for (int hw : kinds_for(info.hw_type))
      if (!asked && !platform_answers_for(hw, info.firmware_type, version, 1).empty()) asked = true;
  }
  known.emplace(key, asked);
  return asked;
}

// The identifier's form against the file's platform. Returns false when the identifier is of
// another platform, so that the side's other warnings would mislead.
bool check_identifier(file_report& report, int side_index) {
  const kem_info& info = report.info;
  const kem_side_info& side = info.side_info[side_index];
  const char letter = side_index == 0 ? 'A' : 'B';
  const std::string id = identifier_text(side.progid);
  router_hw_type kind = hw_type_from_progid(side.progid);
  const line_place first_byte = identifier_byte(report, side_index, 0);
  if (kind != info.hw_type) {
    report.problems.push_back(
        {false, first_byte.line, first_byte.column,
         format_message(
             "side %c: the identifier %s is one of a %s, but side A's identifier makes this a "
             "file of the %s; the questionnaire gives both sides an identifier of the same "
             "platform",
             letter, id.c_str(), platform_name(kind), platform_name(info.hw_type)),
         "other-platform"});
    return false;
  }
  if (kind == RTR_HW_PD300 && side.progid[7] != static_cast<uint8_t>(letter)) {
    report.problems.push_back(
        {false, identifier_byte(report, side_index, 7).line,
         identifier_byte(report, side_index, 7).column,
         format_message("side %c: the identifier %s reads ROUTER_%c where the questionnaire writes "
                        "ROUTER_%c: set identifier byte 7 to %02X",
                        letter, id.c_str(),
                        side.progid[7] >= 0x20 && side.progid[7] < 0x7F ? side.progid[7] : '?',
                        letter, static_cast<unsigned>(letter)),
         "wrong-side-identifier"});
    report.problems.back().fix =
        run_fix(report.map, identifier_byte(report, side_index, 7), is_hex_digit,
                format_message("%02X", static_cast<unsigned>(letter)),
                format_message("set identifier byte 7 to %02X", static_cast<unsigned>(letter)));
  }
  if (!identifier_names_transceiver(kind)) return true;
  // The starts the questionnaire writes for a kind, learned once for each.
  static std::map<int, std::vector<std::string>> starts_of;
  const auto learned = starts_of.find(info.hw_type);
  if (learned == starts_of.end()) {
    std::vector<std::string> written;
    for (const written_side& w : written_sides(info.hw_type)) {
      std::string start = identifier_text(w.side.progid).substr(0, 14);
      if (std::find(written.begin(), written.end(), start) == written.end())
        written.push_back(start);
    }
    starts_of.emplace(info.hw_type, std::move(written));
  }
  const std::vector<std::string>& starts = starts_of[info.hw_type];
  const std::string start = id.substr(0, 14);
  if (!starts.empty() && std::find(starts.begin(), starts.end(), start) == starts.end()) {
    report.problems.push_back(
        {false, first_byte.line, first_byte.column,
         format_message(
             "side %c: identifier bytes 0 to 4 are %s where the questionnaire always writes %s",
             letter, start.c_str(), starts[0].c_str()),
         "identifier-start"});
    // The five bytes as one span, from the first digit of byte 0 to the last of byte 4.
    const check_fix first = run_fix(report.map, first_byte, is_hex_digit, "", "");
    const check_fix fifth =
        run_fix(report.map, identifier_byte(report, side_index, 4), is_hex_digit, "", "");
    if (starts.size() == 1 && first.column > 0 && fifth.column > 0)
      report.problems.back().fix =
          span_fix(first.column, fifth.column + fifth.length - 1, starts[0],
                   format_message("set identifier bytes 0 to 4 to %s", starts[0].c_str()));
  }
  return true;
}

// The figures of the parameter line that the questionnaire sets without asking, and the
// firmware revision it asks for.
void check_figures(file_report& report, int side_index) {
  const kem_info& info = report.info;
  const line_place model_value = parameter_value(report, side_index, 1);
  const line_place revision_value = parameter_value(report, side_index, 5);
  const kem_side_info& side = info.side_info[side_index];
  const char letter = side_index == 0 ? 'A' : 'B';
  std::vector<int> models;
  for (const written_side& w : written_sides(info.hw_type)) add_unique(models, w.side.tavic_model);
  if (!models.empty() &&
      std::find(models.begin(), models.end(), side.tavic_model) == models.end()) {
    report.problems.push_back(
        {false, model_value.line, model_value.column,
         format_message("side %c: processor model %d: the questionnaire always writes %d", letter,
                        side.tavic_model, models[0]),
         "processor-model"});
    // The questionnaire never asks for it: where it writes one model only, that is the fix.
    if (models.size() == 1)
      report.problems.back().fix =
          run_fix(report.map, model_value, is_figure_part, std::to_string(models[0]),
                  format_message("set the processor model (figure 1) to %d", models[0]));
  }
  if (!version_is_asked(info, side.system_rev)) {
    int lowest = side.system_rev < 0 ? 0 : side.system_rev + 1;
    while (lowest < 100 && !version_is_asked(info, lowest)) ++lowest;
    std::string message = format_message(
        "side %c: firmware revision %d is no firmware version the questionnaire takes", letter,
        side.system_rev);
    if (lowest < 100) message += format_message(" (it takes %d or greater)", lowest);
    report.problems.push_back(
        {false, revision_value.line, revision_value.column, message, "firmware-revision"});
  }
}

}  // namespace

// Expects a report whose info the reader has already filled in. Side B is looked at only when the
// file defines it.
void check_sides(file_report& report) {
  const int sides = report.info.side_b_defined != 0 ? 2 : 1;
  for (int s = 0; s < sides; ++s) {
    // An index, not an iterator, since the checks append to the vector and may move its elements.
    const size_t first = report.problems.size();
    // The identifier comes first because the other checks compare with sides of the file's
    // platform, and an identifier of another platform would set off warnings that mislead.
    if (check_identifier(report, s)) {
      check_figures(report, s);
      check_channel(report, s);
    }
    // The checks leave the side unset in the problems they add, so it is stamped here on those
    // added in this round; the JSON report prints it as "side".
    for (size_t k = first; k < report.problems.size(); ++k)
      report.problems[k].side = s == 0 ? 'A' : 'B';
  }
}
