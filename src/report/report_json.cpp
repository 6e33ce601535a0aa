// The JSON document: written with a JSON library, so that every text is escaped as JSON wants
// it. The array is written one file at a time, and a file's comments one at a time, so that
// neither the number of files nor a file's length adds up in memory.

#include "report/report_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "model/code_names.h"
#include "platform/report_stream.h"

namespace {

using json = nlohmann::ordered_json;

json coded(int value, const char* name) {
  return json{{"value", value}, {"name", name != nullptr ? json(name) : json(nullptr)}};
}

// A code with a token for scripts to compare, which stays the same when the name's words change.
json tokened(int value, const char* token, const char* name) {
  json field = coded(value, name);
  field["token"] = token;
  return field;
}

json side_json(const kem_info& info, int index) {
  const kem_side_info& side = info.side_info[index];
  json bytes = std::vector<int>(std::begin(side.progid), std::end(side.progid));
  // As kemforge writes them: 16-bit values, signed.
  std::vector<int> buffers(15);
  std::transform(std::begin(side.buffer_vals), std::end(side.buffer_vals), buffers.begin(),
                 [](uint16_t value) { return buffer_value_signed(value); });
  json transceiver = nullptr;
  if (identifier_names_transceiver(info.hw_type)) {
    const int id = side.progid[6];
    transceiver = transceiver_token(id) != nullptr
                      ? tokened(id, transceiver_token(id), transceiver_name(id))
                      : coded(id, nullptr);
  }
  return json{
      {"side", index == 0 ? "A" : "B"},
      {"program_identifier", {{"value", identifier_text(side.progid)}, {"bytes", bytes}}},
      {"transceiver", transceiver},
      {"bit_rate", coded(side.bit_rate, bit_rate_name(side.bit_rate))},
      {"clock", coded(side.clock_rate, clock_name(side.clock_rate))},
      {"medium", medium_token(side.medium) != nullptr
                     ? tokened(side.medium, medium_token(side.medium), medium_name(side.medium))
                     : coded(side.medium, nullptr)},
      {"processor_model", side.tavic_model},
      {"firmware_revision", side.system_rev},
      {"internal_memory", side.internal_ram},
      {"external_memory", side.external_ram},
      {"buffer_values", json(buffers)},
  };
}

// Well-formed UTF-8: no overlong form, no surrogate, nothing beyond U+10FFFF.
bool is_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t follow = 4;                      // not a first byte
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c < 0x80)
      follow = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      follow = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      follow = 2, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4)
      follow = 3, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
    if (follow > 3 || text.size() - i - 1 < follow) return false;
    for (size_t k = 1; k <= follow; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? next < low || next > high : (next & 0xC0) != 0x80) return false;
    }
    i += follow + 1;
  }
  return true;
}

std::string hex_of(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(text.size() * 2);
  for (unsigned char c : text) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// A text as JSON: bytes that are not UTF-8 (a name or a comment in a DOS code page) are shown
// as U+FFFD here, and the exact bytes go into a field of their own.
// A text of printable ASCII with nothing to escape, as most comments are, is quoted as it
// stands, which is what the library writes for it.
std::string text_json(std::string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
  });
  if (plain) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted.append(text);
    quoted += '"';
    return quoted;
  }
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

// A certain fix: the columns of the problem's line from "column" up to, not including,
// "end_column" hold "replacement" instead.
// A fix of whole lines runs from "line" to "end_line" (the text of its lines, not the last one's
// line end), and each "\n" of its "replacement" ends a line.
json fix_json(const check_problem& p, const line_map& map) {
  if (p.fix.column == 0) return nullptr;
  if (p.fix.lines > 0) {
    const int last = p.fix.first + p.fix.lines - 1;
    return json{{"line", p.fix.first},
                {"column", 1},
                {"end_line", last},
                {"end_column", static_cast<int>(map.line(last).size()) + 1},
                {"replacement", p.fix.replacement},
                {"description", p.fix.what}};
  }
  return json{{"line", p.line},
              {"column", p.fix.column},
              {"end_column", p.fix.column + p.fix.length},
              {"replacement", p.fix.replacement},
              {"description", p.fix.what}};
}

void put(const std::string& text) { stream_write(stdout, text); }

}  // namespace

void print_json_start() { put("["); }

void print_json_report(const file_report& report, bool first, bool errors_only, bool one_line) {
  json problems = json::array();
  for (const check_problem& p : report.problems)
    if (is_shown(p, errors_only))
      problems.push_back(json{{"severity", severity_word(p)},
                              {"line", p.line > 0 ? json(p.line) : json(nullptr)},
                              {"column", p.column > 0 ? json(p.column) : json(nullptr)},
                              {"side", p.side != 0 ? json(std::string(1, p.side)) : json(nullptr)},
                              {"message", p.message},
                              {"code", p.code},
                              {"fix", fix_json(p, report.map)}});
  // The form of this object: raised when a field changes its meaning or goes.
  json entry = {{"format_version", 1}, {"file", report.name}};
  if (!is_utf8(report.name)) entry["file_bytes"] = hex_of(report.name);
  entry["status"] = has_errors(report) ? "error" : has_warnings(report) ? "warnings" : "ok";
  if (report.accepted) {
    const kem_info& info = report.info;
    json sides = json::array();
    sides.push_back(side_json(info, 0));
    if (info.side_b_defined != 0) sides.push_back(side_json(info, 1));
    entry["kem_version"] = report.version;
    entry["platform"] =
        tokened(info.hw_type, platform_token(info.hw_type), platform_name(info.hw_type));
    entry["firmware"] = tokened(info.firmware_type, firmware_token(info.firmware_type),
                                firmware_word(info.firmware_type));
    entry["sides"] = sides;
  }
  entry["problems"] = problems;
  std::string text = entry.dump(one_line ? -1 : 2, ' ', false, json::error_handler_t::replace);
  text.pop_back();  // the closing brace: the comments follow inside the object
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // The layout: an object of the array, indented, or one line of its own.
  const std::string field = one_line ? "," : ",\n    ";
  const std::string item = one_line ? "" : "\n      ";
  const std::string next_item = one_line ? "," : ",\n      ";
  const std::string list_end = one_line ? "]" : "\n    ]";
  const std::string space = one_line ? "" : " ";
  std::string indented = one_line ? "" : first ? "\n  " : ",\n  ";
  for (char c : text) {
    indented += c;
    if (c == '\n') indented += "  ";
  }
  put(indented);
  if (report.accepted) {
    put(field + "\"comments\":" + space + "[");
    std::vector<int> not_utf8;
    for (int k = 0; k < report.comment_count; ++k) {
      std::string_view comment = comment_text(report, k);
      if (!is_utf8(comment)) not_utf8.push_back(k);
      put(k == 0 ? item : next_item);
      put(text_json(comment));
    }
    put(report.comment_count > 0 ? list_end : "]");
    if (!not_utf8.empty()) {
      put(field + "\"comment_bytes\":" + space + "[");
      for (size_t i = 0; i < not_utf8.size(); ++i)
        put((i == 0 ? item : next_item) + "{\"index\":" + space + std::to_string(not_utf8[i]) +
            "," + space + "\"bytes\":" + space + "\"" + hex_of(comment_text(report, not_utf8[i])) +
            "\"}");
      put(list_end);
    }
  }
  put(one_line ? "}\n" : "\n  }");
}

void print_json_end(bool any) { put(any ? "\n]\n" : "]\n"); }
