// The JSON document: written with a JSON library, so that every text (comments may hold any
// byte) is escaped as JSON wants it.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "check/report.h"

namespace {

using json = nlohmann::ordered_json;

// A code outside its enumeration has a null name, which becomes a JSON null instead of being read
// as a string. The number stays beside it: value 99 with no name gives {"value": 99, "name":
// null}.
json coded(int value, const char* name) {
  return json{{"value", value}, {"name", name != nullptr ? json(name) : json(nullptr)}};
}

json side_json(const kem_info& info, int index) {
  const kem_side_info& side = info.side_info[index];
  // Going through a vector of int makes each byte a decimal number in a JSON array, so 0x80
  // appears as 128 beside the text form of the same identifier.
  json bytes = std::vector<int>(std::begin(side.progid), std::end(side.progid));
  json buffers = std::vector<int>(std::begin(side.buffer_vals), std::end(side.buffer_vals));
  // Stays null where the platform's identifier names no transceiver. The key is written all the
  // same, so side objects have the same keys on every platform.
  json transceiver = nullptr;
  if (identifier_names_transceiver(info.hw_type))
    transceiver = coded(side.progid[6], transceiver_name(side.progid[6]));
  // The ordered JSON type keeps the keys in the order written here; moving a line changes the
  // output.
  return json{
      {"side", index == 0 ? "A" : "B"},
      {"program_identifier", {{"value", identifier_text(side.progid)}, {"bytes", bytes}}},
      {"transceiver", transceiver},
      {"bit_rate", coded(side.bit_rate, bit_rate_name(side.bit_rate))},
      {"clock", coded(side.clock_rate, clock_name(side.clock_rate))},
      {"medium", coded(side.medium, medium_name(side.medium))},
      {"processor_model", side.tavic_model},
      {"firmware_revision", side.system_rev},
      {"internal_memory", side.internal_ram},
      {"external_memory", side.external_ram},
      {"buffer_values", buffers},
  };
}

}  // namespace

std::string reports_json(const std::vector<file_report>& reports) {
  // Made an array explicitly, since a default json value is null: with no reports the result is []
  // and not null.
  json all = json::array();
  for (const file_report& report : reports) {
    json problems = json::array();
    std::transform(report.problems.begin(), report.problems.end(), std::back_inserter(problems),
                   [](const check_problem& p) {
                     return json{{"severity", p.error ? "error" : "warning"},
                                 {"line", p.line > 0 ? json(p.line) : json(nullptr)},
                                 {"message", p.message}};
                   });
    // Errors outrank warnings: a file with one error and three warnings has the status "error".
    json entry = {{"file", report.name},
                  {"status", has_errors(report)     ? "error"
                             : has_warnings(report) ? "warnings"
                                                    : "ok"}};
    // A refused file has none of these keys, so a script must look at the status or test for the
    // key before reading them.
    if (report.accepted) {
      const kem_info& info = report.info;
      json sides = json::array();
      sides.push_back(side_json(info, 0));
      if (info.side_b_defined != 0) sides.push_back(side_json(info, 1));
      entry["kem_version"] = report.version;
      entry["platform"] = coded(info.hw_type, platform_name(info.hw_type));
      entry["firmware"] = coded(info.firmware_type, firmware_word(info.firmware_type));
      entry["sides"] = sides;
      entry["comments"] = report.comments;
    }
    entry["problems"] = problems;
    all.push_back(entry);
  }
  // Bytes that are not UTF-8 (a comment typed in a DOS code page) become U+FFFD, never an error.
  return all.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
