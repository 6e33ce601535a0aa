// The SARIF log: written with the JSON library, so that every text is escaped as JSON wants it
// (bytes that are not UTF-8 become U+FFFD), and one file's results at a time, so that a batch
// of files never adds up in memory.

#include "report/report_sarif.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

#include "check/problem_codes.h"
#include "model/program_identity.h"
#include "model/utf8.h"
#include "platform/host_system.h"
#include "platform/report_stream.h"
#include "report/problem_span.h"
#include "report/uri_reference.h"

namespace {

using json = nlohmann::ordered_json;

// Where the results go in the log; each result is indented to stand inside it.
const char* const RESULTS_INDENT = "        ";

const char* level_word(code_severity severity) {
  return severity == CODE_ERROR ? "error" : severity == CODE_WARNING ? "warning" : "note";
}

// The first sentence of a meaning: a sentence ends at ". " before a capital letter.
std::string first_sentence(const char* meaning) {
  const std::string text = meaning;
  for (size_t at = text.find(". "); at != std::string::npos; at = text.find(". ", at + 1))
    if (at + 2 < text.size() && text[at + 2] >= 'A' && text[at + 2] <= 'Z')
      return text.substr(0, at + 1);
  return text;
}

// A rule with its help: the page on its code where kemcheck is installed, as the language server
// names it to an editor, and a pointer to it in words for viewers that show only the text.
json rule_json(const problem_code& code) {
  json rule = {{"id", code.name}, {"shortDescription", {{"text", first_sentence(code.meaning)}}}};
  if (first_sentence(code.meaning) != code.meaning)
    rule["fullDescription"] = {{"text", code.meaning}};
  rule["defaultConfiguration"] = {{"level", level_word(code.severity)}};
  const std::string page = system_code_page_file(code.name);
  if (page.empty()) {
    rule["help"] = {{"text", code.meaning}};
  } else {
    rule["help"] = {{"text", std::string(code.meaning) + " More: " + page}};
    rule["helpUri"] = uri_reference(page);
  }
  return rule;
}

// The character column of byte column `column` (from 1) of a line: each UTF-8 character counts
// one, and so does each byte that is none (as a one-byte code page shows it). Bytes beyond what
// the map kept count one each.
int character_column(const line_map& map, int line, int column) {
  if (line < 1 || line > map.count() || column < 1) return column;
  const std::string_view text = map.line(line);
  const size_t end = static_cast<size_t>(column - 1);
  int characters = 1;
  size_t at = 0;
  for (; at < end && at < text.size(); ++characters) {
    const size_t length = utf8_length(text, at);
    at += length > 0 ? length : 1;
  }
  if (at < end) characters += static_cast<int>(end - at);
  return characters;
}

json location_json(const file_report& report, const json& artifact, const check_problem& p) {
  json physical = {{"artifactLocation", artifact}};
  if (p.line > 0) {
    json region = {{"startLine", p.line}};
    if (p.column > 0) {
      const text_span span = problem_span(report.map.line(p.line), p);
      region["startColumn"] = character_column(report.map, p.line, p.column);
      region["endColumn"] = character_column(report.map, p.line, static_cast<int>(span.last) + 1);
    }
    physical["region"] = region;
  }
  return json{{"physicalLocation", physical}};
}

json result_json(const file_report& report, const json& artifact, const check_problem& p,
                 const check_problem* explained) {
  json result;
  const problem_code* code = find_problem_code(p.code);
  if (p.code[0] != '\0') result["ruleId"] = p.code;
  if (code != nullptr) result["ruleIndex"] = code - problem_codes;
  result["level"] = severity_word(p);
  result["message"] = {{"text", p.message}};
  result["locations"] = json::array({location_json(report, artifact, p)});
  if (explained != nullptr) {
    json related = location_json(report, artifact, *explained);
    related["message"] = {{"text", explained->message}};
    result["relatedLocations"] = json::array({related});
  }
  if (p.fix.column > 0) {
    json deleted = {
        {"startLine", p.line},
        {"startColumn", character_column(report.map, p.line, p.fix.column)},
        {"endColumn", character_column(report.map, p.line, p.fix.column + p.fix.length)}};
    if (p.fix.lines > 0) {  // whole lines, their last line end kept
      const int last = p.fix.first + p.fix.lines - 1;
      const int end = static_cast<int>(report.map.line(last).size()) + 1;
      deleted = {{"startLine", p.fix.first},
                 {"startColumn", 1},
                 {"endLine", last},
                 {"endColumn", character_column(report.map, last, end)}};
    }
    std::string inserted = p.fix.replacement;
    if (p.fix.lines > 0 && report.map.crs_dropped > 0) {  // the file's own line ends
      inserted.clear();
      for (const char c : p.fix.replacement)
        inserted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    const json replacement = {{"deletedRegion", deleted},
                              {"insertedContent", {{"text", inserted}}}};
    const json change = {{"artifactLocation", artifact},
                         {"replacements", json::array({replacement})}};
    result["fixes"] = json::array(
        {{{"description", {{"text", p.fix.what}}}, {"artifactChanges", json::array({change})}}});
  }
  return result;
}

std::string dump(const json& value) {
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

void put(const std::string& text) { stream_write(stdout, text); }

// The log around the results: its text before the results' first item and after their last.
struct log_frame {
  std::string head, tail;
};

log_frame frame() {
  json rules = json::array();
  for (size_t k = 0; k < problem_code_count; ++k) rules.push_back(rule_json(problem_codes[k]));
  const std::string version = std::to_string(prog_ver_maj) + "." + std::to_string(prog_ver_min);
  const json driver = {{"name", "kemcheck"}, {"version", version}, {"rules", rules}};
  const json run = {{"tool", {{"driver", driver}}},
                    {"columnKind", "unicodeCodePoints"},
                    {"results", json::array()}};
  const json log = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                    {"version", "2.1.0"},
                    {"runs", json::array({run})}};
  const std::string text = dump(log);
  const size_t results = text.rfind("[]");  // the empty results, the log's last array
  return {text.substr(0, results + 1), text.substr(results + 1) + "\n"};
}

}  // namespace

void print_sarif_start(sarif_log& log) {
  log.any_result = false;
  put(frame().head);
}

void print_sarif_report(sarif_log& log, const file_report& report, bool errors_only) {
  const json artifact = {{"uri", uri_reference(report.name)}};
  const check_problem* before = nullptr;  // the problem a note follows
  for (const check_problem& p : report.problems) {
    if (!p.note) before = &p;
    if (!is_shown(p, errors_only)) continue;
    std::string text =
        dump(result_json(report, artifact, p, p.note && !p.alone ? before : nullptr));
    std::string indented = log.any_result ? ",\n" : "\n";
    indented += RESULTS_INDENT;
    for (char c : text) {
      indented += c;
      if (c == '\n') indented += RESULTS_INDENT;
    }
    put(indented);
    log.any_result = true;
  }
}

void print_sarif_end(const sarif_log& log) {
  const std::string tail = frame().tail;
  put(log.any_result ? "\n      " + tail : tail);
}
