// A description in JSON is read into what it asks of each field, then the ways of answering that
// the questionnaire takes (trials.h) are compared with it: nothing here knows a question's rule.

#include "answers/description_answers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

#include "answers/answers.h"
#include "answers/json_limits.h"
#include "check/problem.h"
#include "check/trials.h"
#include "model/code_names.h"
#include "model/program_identity.h"
#include "model/xcvr_catalogue.h"

namespace {

using json = nlohmann::json;

// A code the description asks for: its value, its token, or both; neither when left out.
struct wanted_code {
  bool has_value = false;
  int value = 0;
  std::string token;
};

// A figure the description asks for, or none.
struct wanted_number {
  bool given = false;
  int value = 0;
};

struct wanted_side {
  wanted_code transceiver, bit_rate, clock, medium;
  wanted_number processor_model, firmware_revision, internal_memory, external_memory;
  bool has_identifier = false;
  uint8_t identifier[8] = {};
  bool has_buffers = false;
  int buffers[15] = {};
};

struct wanted_description {
  wanted_code platform, firmware;
  std::vector<wanted_side> sides;
  std::vector<std::string> comments;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of the two hex digits at text[at].
bool hex_byte(const std::string& text, size_t at, uint8_t& byte) {
  if (at + 1 >= text.size()) return false;
  const int high = hex_digit(text[at]), low = hex_digit(text[at + 1]);
  if (high < 0 || low < 0) return false;
  byte = static_cast<uint8_t>(high * 16 + low);
  return true;
}

// Reads the JSON into wanted, noting each field that cannot be read.
class description_reader {
 public:
  explicit description_reader(std::vector<std::string>& reasons) : reasons_(reasons) {}

  void read(const json& entry, wanted_description& wanted) {
    static const char* const known[] = {"format_version", "file",     "file_bytes",   "status",
                                        "kem_version",    "platform", "firmware",     "sides",
                                        "problems",       "comments", "comment_bytes"};
    if (!entry.is_object()) return note("", "not an object");
    unknown_fields(entry, known, std::size(known), "");
    if (entry.contains("kem_version")) {
      wanted_number version;
      number(entry, "kem_version", "", -32768, 32767, version);
      if (version.given && version.value != kem_version)
        note("kem_version", "kemforge writes version " + std::to_string(kem_version) + ", not " +
                                std::to_string(version.value));
    }
    code(entry, "platform", "", wanted.platform, platform_tokens());
    code(entry, "firmware", "", wanted.firmware,
         {firmware_token(REPEATER), firmware_token(FLEXIBLE)});
    read_sides(entry, wanted);
    read_comments(entry, wanted);
  }

 private:
  std::vector<std::string>& reasons_;

  void note(const std::string& field, const std::string& why) {
    reasons_.push_back(field.empty() ? why : field + ": " + why);
  }

  static std::vector<std::string> platform_tokens() {
    std::vector<std::string> tokens;
    for (int hw = RTR_HW_MODULE; hw <= RTR_HW_PD301; ++hw) {
      const std::string token = platform_token(static_cast<router_hw_type>(hw));
      if (std::find(tokens.begin(), tokens.end(), token) == tokens.end()) tokens.push_back(token);
    }
    return tokens;
  }

  void unknown_fields(const json& object, const char* const* known, size_t count,
                      const std::string& where) {
    for (const auto& item : object.items()) {
      bool is_known = false;
      for (size_t k = 0; k < count; ++k) is_known = is_known || item.key() == known[k];
      if (!is_known) note(where + item.key(), "no such field");
    }
  }

  // A whole number in lowest..highest, or null (left out).
  bool whole(const json& value, const std::string& field, int lowest, int highest, int& result) {
    if (value.is_null()) return false;
    if (!value.is_number_integer() || value.get<long long>() < lowest ||
        value.get<long long>() > highest) {
      note(field, "not a whole number from " + std::to_string(lowest) + " to " +
                      std::to_string(highest) + ": " + excerpt(value.dump()));
      return false;
    }
    result = value.get<int>();
    return true;
  }

  void number(const json& object, const char* key, const std::string& where, int lowest,
              int highest, wanted_number& wanted) {
    if (object.contains(key))
      wanted.given = whole(object[key], where + key, lowest, highest, wanted.value);
  }

  // A code as {"value": N, "token": T, "name": ...} (the name is not compared), or a bare
  // number or token.
  void code(const json& object, const char* key, const std::string& where, wanted_code& wanted,
            const std::vector<std::string>& tokens) {
    if (!object.contains(key)) return;
    const json& field = object[key];
    const std::string name = where + key;
    json value = nullptr, token = nullptr;
    if (field.is_object()) {
      static const char* const parts[] = {"value", "token", "name"};
      unknown_fields(field, parts, std::size(parts), name + ".");
      if (field.contains("value")) value = field["value"];
      if (field.contains("token")) token = field["token"];
    } else if (field.is_string()) {
      token = field;
    } else {
      value = field;
    }
    wanted.has_value = whole(value, name + ".value", -32768, 32767, wanted.value);
    if (token.is_null()) return;
    if (tokens.empty()) return note(name + ".token", "this field has no tokens");
    if (!token.is_string() ||
        std::find(tokens.begin(), tokens.end(), token.get<std::string>()) == tokens.end()) {
      std::string list;
      for (const std::string& t : tokens) list += (list.empty() ? "" : ", ") + t;
      return note(name + ".token", excerpt(token.dump()) + " is none of " + list);
    }
    wanted.token = token.get<std::string>();
  }

  void read_sides(const json& entry, wanted_description& wanted) {
    if (!entry.contains("sides")) {
      wanted.sides.resize(2);  // the questionnaire's default: two sides
      return;
    }
    const json& sides = entry["sides"];
    if (!sides.is_array() || sides.empty() || sides.size() > 2)
      return note("sides", "not a list of one or two sides");
    static const char* const known[] = {"side",
                                        "program_identifier",
                                        "transceiver",
                                        "bit_rate",
                                        "clock",
                                        "medium",
                                        "processor_model",
                                        "firmware_revision",
                                        "internal_memory",
                                        "external_memory",
                                        "buffer_values"};
    std::vector<std::string> transceivers, media;
    for (int menu = 1; menu <= XCVR_COUNT; ++menu)
      transceivers.push_back(transceiver_menu_token(menu));
    for (int medium = DIRECT_CONNECT; medium <= USER_SPECIAL_PURPOSE; ++medium)
      media.push_back(medium_token(medium));
    for (size_t i = 0; i < sides.size(); ++i) {
      const json& side = sides[i];
      const std::string where = std::string("sides[") + std::to_string(i) + "].";
      wanted_side w;
      if (!side.is_object()) {
        note("sides[" + std::to_string(i) + "]", "not an object");
        wanted.sides.push_back(w);
        continue;
      }
      unknown_fields(side, known, std::size(known), where);
      if (side.contains("side") && side["side"] != (i == 0 ? "A" : "B"))
        note(where + "side", std::string("this side is side ") + (i == 0 ? "A" : "B"));
      code(side, "transceiver", where, w.transceiver, transceivers);
      code(side, "bit_rate", where, w.bit_rate, {});
      code(side, "clock", where, w.clock, {});
      code(side, "medium", where, w.medium, media);
      number(side, "processor_model", where, -32768, 32767, w.processor_model);
      number(side, "firmware_revision", where, -32768, 32767, w.firmware_revision);
      number(side, "internal_memory", where, -32768, 32767, w.internal_memory);
      number(side, "external_memory", where, -32768, 32767, w.external_memory);
      read_identifier(side, where, w);
      read_buffers(side, where, w);
      wanted.sides.push_back(w);
    }
  }

  // The identifier by its bytes, else by its text as kemcheck prints it.
  void read_identifier(const json& side, const std::string& where, wanted_side& w) {
    if (!side.contains("program_identifier") || side["program_identifier"].is_null()) return;
    const json& field = side["program_identifier"];
    const std::string name = where + "program_identifier";
    if (!field.is_object()) return note(name, "not an object of value and bytes");
    static const char* const parts[] = {"value", "bytes"};
    unknown_fields(field, parts, std::size(parts), name + ".");
    if (field.contains("bytes") && !field["bytes"].is_null()) {
      const json& bytes = field["bytes"];
      if (!bytes.is_array() || bytes.size() != 8) return note(name + ".bytes", "not 8 bytes");
      for (size_t k = 0; k < 8; ++k) {
        int byte = 0;
        if (!whole(bytes[k], name + ".bytes[" + std::to_string(k) + "]", 0, 255, byte)) return;
        w.identifier[k] = static_cast<uint8_t>(byte);
      }
      w.has_identifier = true;
    }
    if (field.contains("value") && !field["value"].is_null()) {
      const json& value = field["value"];
      uint8_t from_text[8];
      const std::string text = value.is_string() ? value.get<std::string>() : "";
      bool well_formed = text.size() == 23;
      for (size_t k = 0; well_formed && k < 8; ++k)
        well_formed = hex_byte(text, k * 3, from_text[k]) && (k == 7 || text[k * 3 + 2] == ':');
      if (!well_formed)
        return note(name + ".value", "not eight hex bytes as 00:11:...: " + excerpt(value.dump()));
      if (w.has_identifier && memcmp(from_text, w.identifier, 8) != 0)
        return note(name, "its value and its bytes differ");
      memcpy(w.identifier, from_text, 8);
      w.has_identifier = true;
    }
  }

  void read_buffers(const json& side, const std::string& where, wanted_side& w) {
    if (!side.contains("buffer_values") || side["buffer_values"].is_null()) return;
    const json& values = side["buffer_values"];
    const std::string name = where + "buffer_values";
    if (!values.is_array() || values.size() != 15) return note(name, "not 15 values");
    for (size_t k = 0; k < 15; ++k)
      if (!whole(values[k], name + "[" + std::to_string(k) + "]", -32768, 65535, w.buffers[k]))
        return;
    std::transform(std::begin(w.buffers), std::end(w.buffers), std::begin(w.buffers),
                   [](int value) { return buffer_value_signed(buffer_value_bits(value)); });
    w.has_buffers = true;
  }

  void read_comments(const json& entry, wanted_description& wanted) {
    if (!entry.contains("comments")) return;
    const json& comments = entry["comments"];
    if (!comments.is_array()) return note("comments", "not a list of texts");
    for (size_t i = 0; i < comments.size(); ++i) {
      if (!comments[i].is_string()) {
        note("comments[" + std::to_string(i) + "]", "not a text");
        continue;
      }
      wanted.comments.push_back(comments[i].get<std::string>());
    }
    // Bytes that are not UTF-8 stand in comment_bytes, in hex, by the comment's index.
    if (!entry.contains("comment_bytes")) return;
    const json& bytes = entry["comment_bytes"];
    if (!bytes.is_array()) return note("comment_bytes", "not a list");
    for (size_t i = 0; i < bytes.size(); ++i) {
      const std::string name = "comment_bytes[" + std::to_string(i) + "]";
      const json& item = bytes[i];
      int index = 0;
      if (!item.is_object() || !item.contains("index") || !item.contains("bytes") ||
          !whole(item["index"], name + ".index", 0, static_cast<int>(wanted.comments.size()) - 1,
                 index) ||
          !item["bytes"].is_string() || item["bytes"].get<std::string>().size() % 2 != 0) {
        note(name, "not an index of the comments and their bytes in hex");
        continue;
      }
      const std::string hex = item["bytes"].get<std::string>();
      std::string text;
      for (size_t k = 0; k + 1 < hex.size(); k += 2) {
        uint8_t byte = 0;
        if (!hex_byte(hex, k, byte)) return note(name + ".bytes", "not hex");
        text += static_cast<char>(byte);
      }
      wanted.comments[static_cast<size_t>(index)] = text;
    }
  }
};

std::string code_text(int value, const char* name) {
  return std::to_string(value) + (name != nullptr ? std::string(" (") + name + ")" : "");
}

// The fields in which a side the questionnaire gives differs from the one wanted, as
// "field: the description has X, the nearest ... has Y". menu is the transceiver menu number
// answered for it.
std::vector<std::string> side_differences(router_hw_type hw, const wanted_side& w,
                                          const kem_side_info& side, int menu) {
  std::vector<std::string> found;
  auto differ = [&found](const std::string& field, const std::string& wanted,
                         const std::string& given) {
    found.push_back(field + ": the description has " + wanted +
                    ", the nearest the questionnaire writes has " + given);
  };
  const bool named = identifier_names_transceiver(hw);
  if (w.transceiver.has_value) {
    if (!named)
      found.push_back(
          "transceiver.value: a Protodeck's identifier names no transceiver id "
          "(give its token)");
    else if (w.transceiver.value != side.progid[6])
      differ("transceiver.value",
             code_text(w.transceiver.value, transceiver_name(w.transceiver.value)),
             code_text(side.progid[6], transceiver_name(side.progid[6])));
  }
  if (!w.transceiver.token.empty()) {
    const char* token = named ? transceiver_token(side.progid[6]) : transceiver_menu_token(menu);
    if (token == nullptr || w.transceiver.token != token)
      differ("transceiver.token", w.transceiver.token, token != nullptr ? token : "none");
  }
  if (w.bit_rate.has_value && w.bit_rate.value != side.bit_rate)
    differ("bit_rate", code_text(w.bit_rate.value, bit_rate_name(w.bit_rate.value)),
           code_text(side.bit_rate, bit_rate_name(side.bit_rate)));
  if (w.clock.has_value && w.clock.value != side.clock_rate)
    differ("clock", code_text(w.clock.value, clock_name(w.clock.value)),
           code_text(side.clock_rate, clock_name(side.clock_rate)));
  if (w.medium.has_value && w.medium.value != side.medium)
    differ("medium.value", code_text(w.medium.value, medium_name(w.medium.value)),
           code_text(side.medium, medium_name(side.medium)));
  if (!w.medium.token.empty() && medium_token(side.medium) != nullptr &&
      w.medium.token != medium_token(side.medium))
    differ("medium.token", w.medium.token, medium_token(side.medium));
  const std::pair<const wanted_number*, int16_t> figures[] = {
      {&w.processor_model, side.tavic_model},
      {&w.firmware_revision, side.system_rev},
      {&w.internal_memory, side.internal_ram},
      {&w.external_memory, side.external_ram},
  };
  static const char* const figure_names[] = {"processor_model", "firmware_revision",
                                             "internal_memory", "external_memory"};
  for (size_t k = 0; k < std::size(figures); ++k)
    if (figures[k].first->given && figures[k].first->value != figures[k].second)
      differ(figure_names[k], std::to_string(figures[k].first->value),
             std::to_string(figures[k].second));
  if (w.has_identifier && memcmp(w.identifier, side.progid, 8) != 0)
    differ("program_identifier", identifier_text(w.identifier), identifier_text(side.progid));
  if (w.has_buffers) {
    std::string wanted, given;
    bool same = true;
    for (int k = 0; k < 15; ++k) {
      wanted += (k > 0 ? " " : "") + std::to_string(w.buffers[k]);
      given += (k > 0 ? " " : "") + std::to_string(buffer_value_signed(side.buffer_vals[k]));
      same = same && w.buffers[k] == buffer_value_signed(side.buffer_vals[k]);
    }
    if (!same) differ("buffer_values", wanted, given);
  }
  return found;
}

// How a way of answering went: the answers from `from` on that are not what an empty answer
// gives (fewer is nearer the defaults), and the transceiver menu number of each side.
struct way_of_answering {
  int off_default = 0;
  int menu[2] = {0, 0};
};

way_of_answering weigh(const answer_list& answers, size_t from) {
  way_of_answering way;
  int sts = 0;
  for (const question_met& q : questions_met(answers, sts)) {
    if (q.answer < 0 || static_cast<size_t>(q.answer) >= answers.size()) continue;
    const int given = answers[static_cast<size_t>(q.answer)];
    if (q.kind == ASK_TRANSCEIVER) way.menu[q.side == 'B' ? 1 : 0] = given;
    if (static_cast<size_t>(q.answer) >= from && !(q.has_default && q.default_value == given))
      ++way.off_default;
  }
  return way;
}

// The side paths that give the wanted side, with their weights, lightest first; and the
// differences of the nearest path when none does.
struct side_match {
  side_path path;
  way_of_answering way;
};

// Side B's ways found after one side A's answers: how many of those begin each way, and the ways.
using side_b_search = std::pair<size_t, std::vector<side_match>>;

bool same_side(const kem_side_info& a, const kem_side_info& b) {
  return memcmp(&a, &b, sizeof a) == 0;
}

struct nearest_side {
  bool any = false;
  std::vector<std::string> differences;
};

std::vector<side_match> matching_paths(router_hw_type hw, const answer_list& prefix, int side_index,
                                       int num_sides, const wanted_side& w, nearest_side& nearest) {
  std::vector<side_match> found;
  for (const side_path& path : side_paths(prefix, side_index, num_sides, true)) {
    const way_of_answering way = weigh(path.answers, prefix.size());
    std::vector<std::string> differences = side_differences(hw, w, path.side, way.menu[side_index]);
    if (differences.empty()) {
      found.push_back({path, way});
    } else if (!nearest.any || differences.size() < nearest.differences.size()) {
      nearest.any = true;
      nearest.differences = differences;
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const side_match& a, const side_match& b) {
    return a.way.off_default < b.way.off_default;
  });
  return found;
}

// The document of the text, one file's object, or false with the reason it is none.
bool read_document(const std::string& text, json& document, std::vector<std::string>& reasons) {
  if (!json_depth_within(text)) {
    reasons.push_back("not a description: " + json_too_deep());
    return false;
  }
  try {
    document = json::parse(text);
  } catch (const json::exception& error) {  // a number beyond a double's range included
    reasons.push_back(std::string("not JSON: ") + error.what());
    return false;
  }
  if (document.is_array()) {
    if (document.size() != 1) {
      reasons.push_back("the document holds " + std::to_string(document.size()) +
                        " files: give one file's object");
      return false;
    }
    document = document[0];
  }
  return true;
}

// What no answers can give, whatever the platform: a side that tells nothing of its
// transceiver, a comment the entry cannot take.
void say_what_no_answers_give(const wanted_description& wanted, std::vector<std::string>& reasons) {
  const int num_sides = static_cast<int>(wanted.sides.size());
  for (int s = 0; s < num_sides; ++s) {
    // The transceiver question has no default: something of the side must tell the answer.
    const wanted_side& w = wanted.sides[s];
    if (!w.transceiver.has_value && w.transceiver.token.empty() && !w.bit_rate.has_value &&
        !w.clock.has_value && !w.medium.has_value && w.medium.token.empty() && !w.has_identifier)
      reasons.push_back(std::string("sides[") + std::to_string(s) +
                        "].transceiver: left out, but the transceiver question has no "
                        "default: give its value or token (or the side's bit rate, "
                        "clock or medium)");
  }
  for (size_t k = 0; k < wanted.comments.size(); ++k)
    if (!comment_types_whole(wanted.comments[k]))
      reasons.push_back("comments[" + std::to_string(k) +
                        "]: cannot be typed at the comment entry as it stands" +
                        (wanted.comments[k].empty() ? ": an empty line ends the entry" : ""));
}

// The firmware revision the sides ask for, one answer for both sides (the question's default
// when neither does); a reason where they differ.
int wanted_revision(const wanted_description& wanted, std::vector<std::string>& reasons) {
  int revision = 3;  // the question's default
  bool revision_given = false;
  for (const wanted_side& side : wanted.sides) {
    const wanted_number& r = side.firmware_revision;
    if (!r.given) continue;
    if (revision_given && r.value != revision)
      reasons.push_back(
          "sides[1].firmware_revision: one answer gives both sides theirs, "
          "and side A's is " +
          std::to_string(revision));
    revision = r.value;
    revision_given = true;
  }
  return revision;
}

// The firmware asked for: its value, else its token, else the question's default; a reason
// where value and token differ.
int wanted_firmware(const wanted_description& wanted, std::vector<std::string>& reasons) {
  const int firmware =
      wanted.firmware.has_value ? wanted.firmware.value
      : !wanted.firmware.token.empty() && wanted.firmware.token == firmware_token(REPEATER)
          ? REPEATER
          : FLEXIBLE;  // the firmware question's default, and what the others give
  if (!wanted.firmware.token.empty() &&
      wanted.firmware.token != firmware_token(static_cast<router_fw_type>(firmware)))
    reasons.push_back("firmware: its value and its token differ");
  return firmware;
}

// The search for the answers nearest the defaults that give the description: the best found so
// far, and what tells why none was.
struct answer_search {
  answer_list best;
  int best_weight = -1;  // the answers off their defaults in best; -1 before any is found
  bool platform_found = false;
  bool matched[2] = {false, false};  // some way of answering gives the side
  nearest_side nearest[2];
};

// The ways of answering one platform's questions (the prefix) that give the wanted sides,
// lighter than the best found so far, kept in search.
void search_platform(router_hw_type kind, const answer_list& prefix,
                     const wanted_description& wanted, answer_search& search) {
  const int num_sides = static_cast<int>(wanted.sides.size());
  std::map<std::string, side_b_search> side_b_ways;  // by the catalogue side A leaves
  const int prefix_weight = weigh(prefix, 0).off_default;
  for (const side_match& a :
       matching_paths(kind, prefix, 0, num_sides, wanted.sides[0], search.nearest[0])) {
    search.matched[0] = true;
    const int weight_a = prefix_weight + a.way.off_default;
    if (search.best_weight >= 0 && weight_a >= search.best_weight) break;
    if (num_sides == 1) {
      if (a.path.sts == 0) search.best = a.path.answers, search.best_weight = weight_a;
      continue;
    }
    // Side B's ways are searched once for each state of the catalogue side A leaves; each
    // pair is then tried whole, since the questionnaire may refuse two sides together.
    const std::string catalogue = catalogue_after(a.path.answers);
    auto known = side_b_ways.find(catalogue);
    if (known == side_b_ways.end())
      known =
          side_b_ways
              .emplace(catalogue, side_b_search{a.path.answers.size(),
                                                matching_paths(kind, a.path.answers, 1, 2,
                                                               wanted.sides[1], search.nearest[1])})
              .first;
    const size_t prefix_size = known->second.first;
    for (const side_match& b : known->second.second) {
      search.matched[1] = true;
      answer_list answers = a.path.answers;
      answers.insert(answers.end(), b.path.answers.begin() + static_cast<long>(prefix_size),
                     b.path.answers.end());
      kem_info both = {};
      if (trial_record(answers, both) != 0 || !same_side(both.side_info[0], a.path.side) ||
          !same_side(both.side_info[1], b.path.side))
        continue;
      if (search.best_weight < 0 || weight_a + b.way.off_default < search.best_weight)
        search.best = answers, search.best_weight = weight_a + b.way.off_default;
      break;
    }
  }
}

// Every platform the description allows, searched in the questionnaire's order.
answer_search search_answers(const wanted_description& wanted, int firmware, int revision) {
  answer_search search;
  const int num_sides = static_cast<int>(wanted.sides.size());
  trial_session session;
  for (int hw = RTR_HW_MODULE; hw <= RTR_HW_PD301; ++hw) {
    const router_hw_type kind = static_cast<router_hw_type>(hw);
    const std::string token = platform_token(kind);
    if (!wanted.platform.token.empty() && wanted.platform.token != token) continue;
    if (wanted.platform.has_value &&
        token != platform_token(static_cast<router_hw_type>(wanted.platform.value)))
      continue;
    const answer_list prefix = platform_answers_for(hw, firmware, revision, num_sides);
    if (prefix.empty()) continue;
    search.platform_found = true;
    search_platform(kind, prefix, wanted, search);
  }
  return search;
}

// Why the search found no answers: no platform, or the sides' nearest differences.
void say_why_none_found(const answer_search& search, const wanted_description& wanted, int firmware,
                        int revision, std::vector<std::string>& reasons) {
  const int num_sides = static_cast<int>(wanted.sides.size());
  if (!search.platform_found) {
    reasons.push_back(
        std::string("platform, firmware, firmware_revision, sides: no answers to the platform "
                    "questions give ") +
        (wanted.platform.token.empty() ? "a platform" : wanted.platform.token) + " with firmware " +
        firmware_token(static_cast<router_fw_type>(firmware)) + ", firmware revision " +
        std::to_string(revision) + " and " + (num_sides == 2 ? "two sides" : "one side"));
    return;
  }
  for (int s = 0; s < num_sides; ++s) {
    if (search.matched[s]) continue;
    const std::vector<std::string>& differences = search.nearest[s].differences;
    const std::string side = "sides[" + std::to_string(s) + "].";
    std::transform(differences.begin(), differences.end(), std::back_inserter(reasons),
                   [&side](const std::string& difference) { return side + difference; });
  }
  if (reasons.empty())
    reasons.push_back(
        "sides: the questionnaire gives each side, but refuses the two "
        "together");
}

}  // namespace

description_answers answers_for_description(const std::string& text) {
  description_answers result = {false, "", {}};
  json document;
  if (!read_document(text, document, result.reasons)) return result;
  wanted_description wanted;
  description_reader(result.reasons).read(document, wanted);
  if (!result.reasons.empty()) return result;

  say_what_no_answers_give(wanted, result.reasons);
  const int revision = wanted_revision(wanted, result.reasons);
  if (!result.reasons.empty()) return result;
  const int firmware = wanted_firmware(wanted, result.reasons);

  const answer_search search = search_answers(wanted, firmware, revision);
  if (!search.platform_found || search.best_weight < 0) {
    say_why_none_found(search, wanted, firmware, revision, result.reasons);
    return result;
  }
  if (!result.reasons.empty()) return result;
  result.found = true;
  result.answers = answers_text(search.best);
  for (const std::string& comment : wanted.comments) result.answers += comment + "\n";
  result.answers += "\n";
  return result;
}
