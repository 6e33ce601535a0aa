// A description in JSON is read into what it asks of each field, then the ways of answering that
// the questionnaire takes (trials.h) are compared with it: nothing here knows a question's rule.

#include "answers/description_answers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <set>

#include "answers/answers.h"
#include "answers/json_limits.h"
#include "check/problem.h"
#include "check/trials.h"
#include "model/code_names.h"
#include "model/program_identity.h"
#include "model/xcvr_catalogue.h"

namespace {

using json = nlohmann::json;

// A code the description asks for: its value, its token, or both; neither when left out. told:
// the field is there, even where its value is refused.
struct wanted_code {
  bool told = false;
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
  bool told_identifier = false;
  uint8_t identifier[8] = {};
  bool has_buffers = false;
  int buffers[15] = {};
};

struct wanted_description {
  wanted_code platform, firmware;
  std::vector<wanted_side> sides;
  std::vector<std::string> comments;
};

// The values a code may take in a description, and how each is shown in what is refused.
struct code_kind {
  std::vector<int> values;
  std::vector<std::string> tokens;  // empty: the code is compared by its value only
  const char* (*token_of)(int);     // the token of a value, or null where there are none
  const char* (*name_of)(int);      // the value's name, where there are no tokens
};

// Kemcheck's JSON holds 1 for both the router module and the router core module, whose files
// are the same.
code_kind platform_kind() {
  code_kind kind;
  kind.token_of = [](int value) { return platform_token(static_cast<router_hw_type>(value)); };
  kind.name_of = nullptr;
  for (int hw : {RTR_HW_MODULE, RTR_HW_PD300, RTR_HW_PD301}) {
    kind.values.push_back(hw);
    kind.tokens.emplace_back(kind.token_of(hw));
  }
  return kind;
}

code_kind firmware_kind() {
  code_kind kind;
  kind.token_of = [](int value) { return firmware_token(static_cast<router_fw_type>(value)); };
  kind.name_of = nullptr;
  for (int firmware : {REPEATER, FLEXIBLE}) {
    kind.values.push_back(firmware);
    kind.tokens.emplace_back(kind.token_of(firmware));
  }
  return kind;
}

// Every id the catalogue's rows and rate lists carry.
code_kind transceiver_kind() {
  code_kind kind;
  kind.token_of = transceiver_token;
  kind.name_of = nullptr;
  for (int row = 0; row < XCVR_COUNT; ++row) {
    kind.tokens.emplace_back(transceiver_menu_token(row + 1));
    const xcvr_data_entry& entry = xcvr_data[row];
    kind.values.push_back(entry.id);
    for (const alt_struct* option = entry.alt_rates;
         option != nullptr && option->rate != COMM_RATE_NONE; ++option)
      if (std::find(kind.values.begin(), kind.values.end(), option->id) == kind.values.end())
        kind.values.push_back(option->id);
  }
  std::sort(kind.values.begin(), kind.values.end());
  return kind;
}

code_kind medium_kind() {
  code_kind kind;
  kind.token_of = medium_token;
  kind.name_of = nullptr;
  for (int medium = DIRECT_CONNECT; medium <= USER_SPECIAL_PURPOSE; ++medium) {
    kind.values.push_back(medium);
    kind.tokens.emplace_back(medium_token(medium));
  }
  return kind;
}

code_kind named_kind(const char* (*name_of)(int)) {
  code_kind kind;
  kind.token_of = nullptr;
  kind.name_of = name_of;
  for (int code = -1; code <= COMM_RATE_COUNT; ++code)
    if (name_of(code) != nullptr) kind.values.push_back(code);
  return kind;
}

std::string value_list(const code_kind& kind) {
  std::string list;
  for (int value : kind.values)
    list += (list.empty() ? "" : ", ") + std::to_string(value) + " (" +
            (kind.token_of != nullptr ? kind.token_of(value) : kind.name_of(value)) + ")";
  return list;
}

std::string token_list(const code_kind& kind) {
  std::string list;
  for (const std::string& t : kind.tokens) list += (list.empty() ? "" : ", ") + t;
  return list;
}

int hex_digit(char c, bool upper) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!upper && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (upper && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of the two hex digits at text[at], in upper or lower case as the form writes them.
bool hex_byte(const std::string& text, size_t at, uint8_t& byte, bool upper) {
  if (at + 1 >= text.size()) return false;
  const int high = hex_digit(text[at], upper), low = hex_digit(text[at + 1], upper);
  if (high < 0 || low < 0) return false;
  byte = static_cast<uint8_t>(high * 16 + low);
  return true;
}

// Whether text is bytes in lower-case hex, two digits a byte.
bool lower_hex(const std::string& text) {
  uint8_t byte = 0;
  bool is_hex = text.size() % 2 == 0;
  for (size_t k = 0; is_hex && k < text.size(); k += 2) is_hex = hex_byte(text, k, byte, false);
  return is_hex;
}

// Reads the JSON into wanted, noting each field that cannot be read and going on with the
// others, so that one run gives every reason. A field refused is left out of wanted.
class description_reader {
 public:
  explicit description_reader(std::vector<std::string>& reasons) : reasons_(reasons) {}

  // False when the description is not one whose answers can be searched for at all.
  bool read(const json& entry, wanted_description& wanted) {
    static const char* const known[] = {"format_version", "file",     "file_bytes",   "status",
                                        "kem_version",    "platform", "firmware",     "sides",
                                        "problems",       "comments", "comment_bytes"};
    if (!entry.is_object()) {
      note("", "not an object");
      return false;
    }
    unknown_fields(entry, known, std::size(known), "");
    read_about_the_file(entry);
    if (entry.contains("kem_version")) {
      wanted_number version;
      number(entry, "kem_version", "", -32768, 32767, version);
      if (version.given && version.value != kem_version)
        note("kem_version", "kemforge writes version " + std::to_string(kem_version) + ", not " +
                                std::to_string(version.value));
    }
    const size_t before = reasons_.size();
    code(entry, "platform", "", wanted.platform, platform_kind(), false);
    const json platform = entry.value("platform", json());
    const json& platform_value =
        platform.is_object() && platform.contains("value") ? platform["value"] : platform;
    if (reasons_.size() > before && platform_value == RTR_HW_STICK)
      // The questionnaire's answer for the router core module is no value of the form.
      reasons_.back() +=
          " (the router module and the router core module write the same files: both are 1)";
    code(entry, "firmware", "", wanted.firmware, firmware_kind(), false);
    const bool sides_read = read_sides(entry, wanted);
    read_comments(entry, wanted);
    return sides_read;
  }

 private:
  std::vector<std::string>& reasons_;

  void note(const std::string& field, const std::string& why) {
    reasons_.push_back(field.empty() ? why : field + ": " + why);
  }

  void unknown_fields(const json& object, const char* const* known, size_t count,
                      const std::string& where) {
    for (const auto& item : object.items()) {
      bool is_known = false;
      for (size_t k = 0; k < count; ++k) is_known = is_known || item.key() == known[k];
      if (!is_known) note(where + item.key(), "no such field");
    }
  }

  // The fields kemcheck writes about the file it read: not compared, but as the form says.
  void read_about_the_file(const json& entry) {
    if (entry.contains("format_version") &&
        !(entry["format_version"].is_number_integer() && entry["format_version"] == 1))
      note("format_version",
           "this form is version 1, not " + excerpt(entry["format_version"].dump()));
    if (entry.contains("file") && !entry["file"].is_string()) note("file", "not a text");
    if (entry.contains("file_bytes") &&
        !(entry["file_bytes"].is_string() && lower_hex(entry["file_bytes"].get<std::string>())))
      note("file_bytes", "not bytes in lower-case hex");
    if (entry.contains("status")) {
      const json& status = entry["status"];
      if (status != "ok" && status != "warnings" && status != "error")
        note("status", excerpt(status.dump()) + " is none of ok, warnings, error");
    }
    if (entry.contains("problems")) {
      const json& problems = entry["problems"];
      if (!problems.is_array() ||
          !std::all_of(problems.begin(), problems.end(),
                       [](const json& problem) { return problem.is_object(); }))
        note("problems", "not a list of objects");
    }
  }

  // A whole number in lowest..highest; unsigned numbers beyond 64 bits' signed range included.
  bool whole(const json& value, const std::string& field, int lowest, int highest, int& result) {
    bool within = false;
    if (value.is_number_unsigned()) {
      const std::uint64_t v = value.get<std::uint64_t>();
      within = highest >= 0 && v <= static_cast<std::uint64_t>(highest) &&
               (lowest <= 0 || v >= static_cast<std::uint64_t>(lowest));
    } else if (value.is_number_integer()) {
      const std::int64_t v = value.get<std::int64_t>();
      within = v >= lowest && v <= highest;
    }
    if (!within) {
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
  // number or token; null only where the form has it (nullable).
  void code(const json& object, const char* key, const std::string& where, wanted_code& wanted,
            const code_kind& kind, bool nullable) {
    if (!object.contains(key)) return;
    const json& field = object[key];
    const std::string name = where + key;
    if (field.is_null() && nullable) return;
    wanted.told = true;
    json value, token;
    bool has_value = false, has_token = false;
    if (field.is_object()) {
      static const char* const parts[] = {"value", "token", "name"};
      unknown_fields(field, parts, std::size(parts), name + ".");
      has_value = field.contains("value");
      has_token = field.contains("token");
      if (has_value) value = field["value"];
      if (has_token) token = field["token"];
      if (field.contains("name") && !field["name"].is_string() && !field["name"].is_null())
        note(name + ".name", "not a text or null");
      if (!has_value && !has_token)
        return note(name, std::string(field.contains("name") ? "a name is not compared" : "empty") +
                              ": give its value" + (kind.tokens.empty() ? "" : " or its token") +
                              ", one of " +
                              (kind.tokens.empty() ? value_list(kind) : token_list(kind)));
    } else if (field.is_string()) {
      token = field;
      has_token = true;
    } else {
      value = field;
      has_value = true;
    }
    if (has_value) {
      int v = 0;
      if (whole(value, name + ".value", -32768, 32767, v)) {
        if (std::find(kind.values.begin(), kind.values.end(), v) == kind.values.end())
          note(name + ".value", std::to_string(v) + " is none of " + value_list(kind));
        else
          wanted.has_value = true, wanted.value = v;
      }
    }
    if (!has_token) return;
    if (kind.tokens.empty())
      return note(name + ".token",
                  "this field has no tokens: give its value, one of " + value_list(kind));
    if (!token.is_string() || std::find(kind.tokens.begin(), kind.tokens.end(),
                                        token.get<std::string>()) == kind.tokens.end())
      return note(name + ".token", excerpt(token.dump()) + " is none of " + token_list(kind));
    wanted.token = token.get<std::string>();
    if (wanted.has_value && kind.token_of != nullptr) {
      const char* of_value = kind.token_of(wanted.value);
      if (of_value == nullptr || wanted.token != of_value) {
        note(name, "its value and its token differ");
        wanted.has_value = false;  // the token is searched for, so that the search says more
      }
    }
  }

  // False when the sides cannot be read as a list of one or two.
  bool read_sides(const json& entry, wanted_description& wanted) {
    if (!entry.contains("sides")) {
      wanted.sides.resize(2);  // the questionnaire's default: two sides
      return true;
    }
    const json& sides = entry["sides"];
    if (!sides.is_array() || sides.empty() || sides.size() > 2) {
      note("sides", "not a list of one or two sides");
      return false;
    }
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
    const code_kind transceivers = transceiver_kind(), media = medium_kind(),
                    bit_rates = named_kind(bit_rate_name), clocks = named_kind(clock_name);
    for (size_t i = 0; i < sides.size(); ++i) {
      const json& side = sides[i];
      const std::string where = std::string("sides[") + std::to_string(i) + "].";
      wanted_side w;
      if (!side.is_object()) {
        note("sides[" + std::to_string(i) + "]", "not an object");
        w.transceiver.told = true;  // refused: not also left out
        wanted.sides.push_back(w);
        continue;
      }
      unknown_fields(side, known, std::size(known), where);
      if (side.contains("side") && side["side"] != (i == 0 ? "A" : "B"))
        note(where + "side", std::string("this side is side ") + (i == 0 ? "A" : "B"));
      code(side, "transceiver", where, w.transceiver, transceivers, true);
      code(side, "bit_rate", where, w.bit_rate, bit_rates, false);
      code(side, "clock", where, w.clock, clocks, false);
      code(side, "medium", where, w.medium, media, false);
      number(side, "processor_model", where, -32768, 32767, w.processor_model);
      // The firmware version question takes 3 or greater.
      number(side, "firmware_revision", where, 3, 32767, w.firmware_revision);
      number(side, "internal_memory", where, -32768, 32767, w.internal_memory);
      number(side, "external_memory", where, -32768, 32767, w.external_memory);
      read_identifier(side, where, w);
      read_buffers(side, where, w);
      wanted.sides.push_back(w);
    }
    return true;
  }

  // The identifier by its bytes, else by its text as kemcheck prints it.
  void read_identifier(const json& side, const std::string& where, wanted_side& w) {
    if (!side.contains("program_identifier")) return;
    w.told_identifier = true;
    const json& field = side["program_identifier"];
    const std::string name = where + "program_identifier";
    if (!field.is_object()) return note(name, "not an object of value and bytes");
    static const char* const parts[] = {"value", "bytes"};
    unknown_fields(field, parts, std::size(parts), name + ".");
    if (field.contains("bytes")) {
      const json& bytes = field["bytes"];
      if (!bytes.is_array() || bytes.size() != 8) return note(name + ".bytes", "not 8 bytes");
      for (size_t k = 0; k < 8; ++k) {
        int byte = 0;
        if (!whole(bytes[k], name + ".bytes[" + std::to_string(k) + "]", 0, 255, byte)) return;
        w.identifier[k] = static_cast<uint8_t>(byte);
      }
      w.has_identifier = true;
    }
    if (field.contains("value")) {
      const json& value = field["value"];
      uint8_t from_text[8];
      const std::string text = value.is_string() ? value.get<std::string>() : "";
      bool well_formed = text.size() == 23;
      for (size_t k = 0; well_formed && k < 8; ++k)
        well_formed =
            hex_byte(text, k * 3, from_text[k], true) && (k == 7 || text[k * 3 + 2] == ':');
      if (!well_formed) {
        w.has_identifier = false;
        return note(name + ".value",
                    "not eight upper-case hex bytes as 80:00:01:...: " + excerpt(value.dump()));
      }
      if (w.has_identifier && memcmp(from_text, w.identifier, 8) != 0) {
        w.has_identifier = false;
        return note(name, "its value and its bytes differ");
      }
      memcpy(w.identifier, from_text, 8);
      w.has_identifier = true;
    }
  }

  void read_buffers(const json& side, const std::string& where, wanted_side& w) {
    if (!side.contains("buffer_values")) return;
    const json& values = side["buffer_values"];
    const std::string name = where + "buffer_values";
    if (!values.is_array() || values.size() != 15) return note(name, "not 15 values");
    bool all = true;
    for (size_t k = 0; k < 15; ++k)
      all = whole(values[k], name + "[" + std::to_string(k) + "]", -32768, 65535, w.buffers[k]) &&
            all;
    if (!all) return;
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
        wanted.comments.emplace_back("(refused)");  // keeps the indexes of the others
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
      if (!lower_hex(hex)) {
        note(name + ".bytes", "not lower-case hex");
        continue;
      }
      std::string text;
      for (size_t k = 0; k + 1 < hex.size(); k += 2) {
        uint8_t byte = 0;
        hex_byte(hex, k, byte, false);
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

// What the search learnt of a side no way of answering gives: the differences of the nearest way
// (one that keeps the transceiver asked for is nearer than any that does not, so that a rate the
// transceiver cannot have is blamed, not the transceiver), the rates and clocks the questionnaire
// writes for that transceiver, and a way that differs only in that the questionnaire made the
// transceiver the custom one.
struct nearest_side {
  bool any = false;
  bool keeps_transceiver = false;
  std::vector<std::string> differences;
  std::vector<int> rates, clocks;  // of the ways that keep the transceiver asked for
  bool made_custom = false;
  kem_side_info custom_side = {};
};

bool blames_transceiver(const std::vector<std::string>& differences) {
  return std::any_of(differences.begin(), differences.end(), [](const std::string& difference) {
    return difference.rfind("transceiver.", 0) == 0;
  });
}

// The menu number of the transceiver the side asks for, or 0.
int wanted_menu(const wanted_side& w) {
  const char* token = !w.transceiver.token.empty() ? w.transceiver.token.c_str()
                      : w.transceiver.has_value    ? transceiver_token(w.transceiver.value)
                                                   : nullptr;
  for (int menu = 1; token != nullptr && menu <= XCVR_COUNT; ++menu)
    if (strcmp(token, transceiver_menu_token(menu)) == 0) return menu;
  return 0;
}

void keep_once(std::vector<int>& codes, int code) {
  if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
}

void weigh_nearest(router_hw_type hw, const wanted_side& w, const kem_side_info& side, int menu,
                   std::vector<std::string> differences, nearest_side& nearest) {
  const bool keeps = !blames_transceiver(differences);
  const int asked = wanted_menu(w);
  if (asked != 0 && keeps) {
    keep_once(nearest.rates, side.bit_rate);
    keep_once(nearest.clocks, side.clock_rate);
  }
  // A way that answered the transceiver asked for, but whose file carries the custom one's id:
  // the questionnaire changed it (the router core module does so at a clock not its own).
  if (identifier_names_transceiver(hw) && asked != 0 && menu == asked &&
      transceiver_menu_token(asked) != std::string("custom") && side.progid[6] == CUSTOM_XCVR_ID &&
      !keeps &&
      std::all_of(differences.begin(), differences.end(), [](const std::string& difference) {
        return difference.rfind("transceiver.", 0) == 0;
      })) {
    nearest.made_custom = true;
    nearest.custom_side = side;
  }
  if (!nearest.any || (keeps && !nearest.keeps_transceiver) ||
      (keeps == nearest.keeps_transceiver && differences.size() < nearest.differences.size())) {
    nearest.any = true;
    nearest.keeps_transceiver = keeps;
    nearest.differences = std::move(differences);
  }
}

std::vector<side_match> matching_paths(router_hw_type hw, const answer_list& prefix, int side_index,
                                       int num_sides, const wanted_side& w, nearest_side& nearest) {
  std::vector<side_match> found;
  for (const side_path& path : side_paths(prefix, side_index, num_sides, true)) {
    const way_of_answering way = weigh(path.answers, prefix.size());
    std::vector<std::string> differences = side_differences(hw, w, path.side, way.menu[side_index]);
    if (differences.empty())
      found.push_back({path, way});
    else
      weigh_nearest(hw, w, path.side, way.menu[side_index], std::move(differences), nearest);
  }
  std::stable_sort(found.begin(), found.end(), [](const side_match& a, const side_match& b) {
    return a.way.off_default < b.way.off_default;
  });
  return found;
}

// Where the parser stands while it reads: for each array and object it is in, the index or key
// it reads, and an object's keys so far.
struct json_place {
  bool array = false;
  size_t index = 0;
  std::string key;
  std::set<std::string> keys;

  // Takes the key the parser reads; false when the object held it already.
  bool take_key(const std::string& read) {
    key = read;
    return keys.insert(read).second;
  }
};

std::string path_of(const std::vector<json_place>& places) {
  std::string path;
  for (const json_place& place : places)
    path += place.array ? "[" + std::to_string(place.index) + "]"
                        : (path.empty() ? "" : ".") + place.key;
  return path;
}

// The document of the text, one file's object, or false with the reason it is none.
bool read_document(const std::string& text, json& document, std::vector<std::string>& reasons) {
  std::vector<std::string> repeated;
  if (!read_description_document(text, document, repeated)) {
    reasons.insert(reasons.end(), repeated.begin(), repeated.end());
    return false;
  }
  if (document.is_array()) {
    if (document.size() != 1) {
      reasons.push_back("the document holds " + std::to_string(document.size()) +
                        " files: give one file's object");
      return false;
    }
    document = json(document[0]);
    // The paths of a document of one file are the file's own.
    for (std::string& reason : repeated)
      reason.erase(0, reason.rfind("[0].", 0) == 0 ? 4 : reason.rfind("[0]", 0) == 0 ? 3 : 0);
  }
  reasons.insert(reasons.end(), repeated.begin(), repeated.end());
  return true;
}

// Why a comment cannot be typed as it stands: the bytes the entry does not keep, if any.
std::string untypable(const std::string& comment) {
  if (comment.empty()) return ": an empty line ends the entry";
  static const std::pair<char, const char*> bytes[] = {
      {'\r', "CR"}, {'\n', "LF"}, {'\0', "NUL"}, {'\x1a', "Ctrl-Z"}};
  std::string held;
  for (const auto& byte : bytes)
    if (comment.find(byte.first) != std::string::npos)
      held += (held.empty() ? "" : ", ") + std::string(byte.second);
  return held.empty() ? "" : ": it holds " + held + ", which the entry does not keep";
}

// What no answers can give, whatever the platform: a side that tells nothing of its
// transceiver, a comment the entry cannot take.
void say_what_no_answers_give(const wanted_description& wanted, std::vector<std::string>& reasons) {
  const int num_sides = static_cast<int>(wanted.sides.size());
  for (int s = 0; s < num_sides; ++s) {
    // The transceiver question has no default: something of the side must tell the answer.
    // A field that is there but refused has its own reason already.
    const wanted_side& w = wanted.sides[s];
    if (!w.transceiver.told && !w.bit_rate.told && !w.clock.told && !w.medium.told &&
        !w.told_identifier)
      reasons.push_back(std::string("sides[") + std::to_string(s) +
                        "].transceiver: left out, but the transceiver question has no "
                        "default: give its value or token (or the side's bit rate, "
                        "clock or medium)");
  }
  for (size_t k = 0; k < wanted.comments.size(); ++k)
    if (!comment_types_whole(wanted.comments[k]))
      reasons.push_back("comments[" + std::to_string(k) +
                        "]: cannot be typed at the comment entry as it stands" +
                        untypable(wanted.comments[k]));
}

// The firmware revision the sides ask for, one answer for both sides (the question's default
// when neither does); a reason where they differ, and side B's is then not searched for.
int wanted_revision(wanted_description& wanted, std::vector<std::string>& reasons) {
  int revision = 3;  // the question's default
  bool revision_given = false;
  for (wanted_side& side : wanted.sides) {
    wanted_number& r = side.firmware_revision;
    if (!r.given) continue;
    if (revision_given && r.value != revision) {
      reasons.push_back(
          "sides[1].firmware_revision: one answer gives both sides theirs, "
          "and side A's is " +
          std::to_string(revision));
      r.given = false;
      continue;
    }
    revision = r.value;
    revision_given = true;
  }
  return revision;
}

// The firmware asked for: its value, else its token, else the question's default.
int wanted_firmware(const wanted_description& wanted) {
  return wanted.firmware.has_value ? wanted.firmware.value
         : !wanted.firmware.token.empty() && wanted.firmware.token == firmware_token(REPEATER)
             ? REPEATER
             : FLEXIBLE;  // the firmware question's default, and what the others give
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
  const std::vector<side_match> side_a_ways =
      matching_paths(kind, prefix, 0, num_sides, wanted.sides[0], search.nearest[0]);
  if (side_a_ways.empty() && num_sides == 2) {
    // No side A fits, but side B is judged all the same, after side A's first way, so that
    // one run tells what stands in the way of each side.
    const std::vector<side_path> any_a = side_paths(prefix, 0, 2);
    if (!any_a.empty() &&
        !matching_paths(kind, any_a.front().answers, 1, 2, wanted.sides[1], search.nearest[1])
             .empty())
      search.matched[1] = true;
  }
  for (const side_match& a : side_a_ways) {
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

// The rates or clocks the questionnaire writes for the transceiver asked for, where the nearest
// way keeps it and the difference is one of them: what the field can take.
std::string what_the_transceiver_takes(const wanted_side& w, const nearest_side& nearest,
                                       const std::string& difference) {
  const int menu = wanted_menu(w);
  if (menu == 0 || !nearest.keeps_transceiver) return "";
  const bool rate = difference.rfind("bit_rate:", 0) == 0;
  if (!rate && difference.rfind("clock:", 0) != 0) return "";
  std::string list;
  const std::vector<int>& codes = rate ? nearest.rates : nearest.clocks;
  for (size_t k = 0; k < codes.size(); ++k)
    list += (k == 0                  ? ""
             : k + 1 == codes.size() ? " or "
                                     : ", ") +
            code_text(codes[k], rate ? bit_rate_name(codes[k]) : clock_name(codes[k]));
  return std::string("; the questionnaire writes ") + transceiver_menu_token(menu) +
         (rate ? " at " : " with a clock of ") + list + " only";
}

// What the questionnaire does with a transceiver at a clock not its own, and what to write.
std::string made_custom(const wanted_side& w, const kem_side_info& side) {
  const char* medium = medium_token(side.medium);
  return std::string("at a clock of ") + code_text(side.clock_rate, clock_name(side.clock_rate)) +
         " the questionnaire makes " + transceiver_menu_token(wanted_menu(w)) +
         " the custom transceiver (it warns \"The transceiver type "
         "will be changed to Custom\"): give \"transceiver\": {\"token\": \"custom\"} with "
         "\"medium\": {\"token\": \"" +
         (medium != nullptr ? medium : "") +
         "\"} and \"bit_rate\": {\"value\": " + std::to_string(side.bit_rate) + "} instead";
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
  bool any_side = false;
  for (int s = 0; s < num_sides; ++s) {
    if (search.matched[s]) continue;
    any_side = true;
    const nearest_side& nearest = search.nearest[s];
    const std::string side = "sides[" + std::to_string(s) + "].";
    if (nearest.made_custom) {
      reasons.push_back(side + "transceiver: " + made_custom(wanted.sides[s], nearest.custom_side));
      continue;
    }
    std::transform(nearest.differences.begin(), nearest.differences.end(),
                   std::back_inserter(reasons), [&](const std::string& difference) {
                     return side + difference +
                            what_the_transceiver_takes(wanted.sides[s], nearest, difference);
                   });
  }
  if (!any_side)
    reasons.push_back(
        "sides: the questionnaire gives each side, but refuses the two "
        "together");
}

// The reasons in the order of their fields: the file's own fields, then each side's, then the
// comments', each group in the order it was found.
void in_field_order(std::vector<std::string>& reasons) {
  auto group = [](const std::string& reason) {
    if (reason.rfind("comment", 0) == 0) return 3;
    if (reason.rfind("sides[1]", 0) == 0) return 2;
    if (reason.rfind("sides[0]", 0) == 0) return 1;
    return 0;
  };
  std::stable_sort(
      reasons.begin(), reasons.end(),
      [&group](const std::string& a, const std::string& b) { return group(a) < group(b); });
}

}  // namespace

bool read_description_document(const std::string& text, json& document,
                               std::vector<std::string>& reasons) {
  if (!json_depth_within(text)) {
    reasons.push_back("not a description: " + json_too_deep());
    return false;
  }
  std::vector<json_place> places;
  std::vector<std::string> repeated;
  const json::parser_callback_t follow = [&places, &repeated](int, json::parse_event_t event,
                                                              json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        places.emplace_back();
        places.back().array = event == json::parse_event_t::array_start;
        break;
      case json::parse_event_t::key:
        if (!places.back().take_key(parsed.get<std::string>()))
          repeated.push_back(path_of(places) +
                             ": given more than once in its object, where readers differ on "
                             "which counts: give each field once");
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        places.pop_back();
        if (!places.empty() && places.back().array) ++places.back().index;
        break;
      case json::parse_event_t::value:
        if (!places.empty() && places.back().array) ++places.back().index;
        break;
    }
    return true;
  };
  try {
    document = json::parse(text, follow);
  } catch (const json::exception& error) {  // a number beyond a double's range included
    reasons.push_back(std::string("not JSON: ") + error.what());
    return false;
  }
  reasons.insert(reasons.end(), repeated.begin(), repeated.end());
  return true;
}

description_answers answers_for_description(const std::string& text) {
  description_answers result = {false, "", {}};
  json document;
  if (!read_document(text, document, result.reasons)) return result;
  description_answers found = answers_for_description_object(document);
  result.reasons.insert(result.reasons.end(), found.reasons.begin(), found.reasons.end());
  if (result.reasons.empty()) return found;
  in_field_order(result.reasons);
  return result;
}

description_answers answers_for_description_object(const json& description) {
  description_answers result = {false, "", {}};
  wanted_description wanted;
  if (!description_reader(result.reasons).read(description, wanted)) {
    in_field_order(result.reasons);
    return result;
  }
  // Every field read is searched for, even where others were refused, so that one run gives
  // every reason.
  say_what_no_answers_give(wanted, result.reasons);
  const int revision = wanted_revision(wanted, result.reasons);
  const int firmware = wanted_firmware(wanted);
  const answer_search search = search_answers(wanted, firmware, revision);
  if (!search.platform_found || search.best_weight < 0)
    say_why_none_found(search, wanted, firmware, revision, result.reasons);
  if (!result.reasons.empty()) {
    in_field_order(result.reasons);
    return result;
  }
  result.found = true;
  result.answers = answers_text(search.best);
  for (const std::string& comment : wanted.comments) result.answers += comment + "\n";
  result.answers += "\n";
  return result;
}
