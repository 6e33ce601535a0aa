// The fields are worded as kemcheck's description of a file words them (its labels: "bit rate",
// "clock", "transceiver"), their values by the names of the codes and of the identifier's bytes
// that --explain and the editor's notes show. Comments are compared as the reader takes them.

#include "report/router_diff.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string_view>

#include "file/kem_reader.h"
#include "model/code_names.h"
#include "platform/report_stream.h"
#include "report/field_notes.h"

namespace {

// A code's name, or what is known of a code without one.
std::string named(const char* name, int code) {
  return name != nullptr ? name : format_message("unknown (code %d)", code);
}

// The text behind the first ": " of an identifier byte's meaning: "flexible router".
std::string after_label(const std::string& meaning) {
  const size_t colon = meaning.find(": ");
  return colon == std::string::npos ? meaning : meaning.substr(colon + 2);
}

void side_fields(std::vector<listed_field>& fields, const kem_side_info& side, char letter) {
  const std::string side_head = std::string("side ") + letter + ": ";
  auto add = [&](const std::string& label, std::string value) {
    fields.push_back({side_head + label, std::move(value)});
  };
  add("identifier ", identifier_text(side.progid));
  if (identifier_names_transceiver(hw_type_from_progid(side.progid))) {
    add("firmware kind ", after_label(identifier_byte_meaning(side.progid, 5)));
    const char* xcvr = transceiver_name(side.progid[6]);
    add("transceiver ",
        format_message("%s (id %d)", xcvr != nullptr ? xcvr : "unknown", side.progid[6]));
    add("model byte ", after_label(identifier_byte_meaning(side.progid, 7)));
  }
  add("bit rate ", named(bit_rate_name(side.bit_rate), side.bit_rate));
  add("clock ", named(clock_name(side.clock_rate), side.clock_rate));
  add("medium ", named(medium_name(side.medium), side.medium));
  int figures[PARAMETER_FIGURES];
  parameter_figures(side, figures);
  for (int k : {0, 4, 5, 6})  // the figures that are no code
    add(std::string(parameter_names[k]) + " ", std::to_string(figures[k]));
  for (int k = 0; k < 15; ++k)
    add(format_message("buffer value %d: ", k + 1),
        std::to_string(buffer_value_signed(side.buffer_vals[k])));
}

// The head without the blank or ": " that ends it.
std::string field_name(const std::string& head) {
  size_t end = head.size();
  while (end > 0 && (head[end - 1] == ' ' || head[end - 1] == ':')) --end;
  return head.substr(0, end);
}

std::string quoted_text(std::string_view text) { return "\"" + shown_text(text) + "\""; }

// One step of the comments' diff: a comment of both files, one only the old file has, or one
// only the new file has.
enum comment_step { KEPT, REMOVED, ADDED };

// The steps from the old comments to the new, a shortest diff: the comments both begin and end
// with are kept; of the rest, the longest common subsequence where the table it takes is small,
// else all of the old removed and all of the new added.
std::vector<comment_step> comment_steps(const file_report& a, const file_report& b) {
  const int n = a.comment_count, m = b.comment_count;
  int head = 0;
  while (head < n && head < m && comment_text(a, head) == comment_text(b, head)) ++head;
  int tail = 0;
  while (tail < n - head && tail < m - head &&
         comment_text(a, n - 1 - tail) == comment_text(b, m - 1 - tail))
    ++tail;
  std::vector<comment_step> steps(static_cast<size_t>(head), KEPT);
  const int rows = n - head - tail, columns = m - head - tail;
  const long long cells = static_cast<long long>(rows + 1) * (columns + 1);
  if (rows > 0 && columns > 0 && cells <= 4000000) {
    // common[i][j]: the longest common subsequence of old rows i.. and new columns j..
    std::vector<int> common(static_cast<size_t>(cells), 0);
    auto at = [&](int i, int j) -> int& {
      return common[static_cast<size_t>(i) * static_cast<size_t>(columns + 1) +
                    static_cast<size_t>(j)];
    };
    for (int i = rows - 1; i >= 0; --i)
      for (int j = columns - 1; j >= 0; --j)
        at(i, j) = comment_text(a, head + i) == comment_text(b, head + j)
                       ? at(i + 1, j + 1) + 1
                       : std::max(at(i + 1, j), at(i, j + 1));
    int i = 0, j = 0;
    while (i < rows || j < columns) {
      if (i < rows && j < columns && comment_text(a, head + i) == comment_text(b, head + j)) {
        steps.push_back(KEPT);
        ++i;
        ++j;
      } else if (j < columns && (i == rows || at(i, j + 1) >= at(i + 1, j))) {
        steps.push_back(ADDED);
        ++j;
      } else {
        steps.push_back(REMOVED);
        ++i;
      }
    }
  } else {
    steps.insert(steps.end(), static_cast<size_t>(rows), REMOVED);
    steps.insert(steps.end(), static_cast<size_t>(columns), ADDED);
  }
  steps.insert(steps.end(), static_cast<size_t>(tail), KEPT);
  return steps;
}

// The comment changes of the steps: in each run of removals and additions, the first removals
// and additions paired are changed lines, the rest removed or added.
void comment_changes(std::vector<router_change>& changes, const file_report& a,
                     const file_report& b) {
  const std::vector<comment_step> steps = comment_steps(a, b);
  int i = 0, j = 0;  // the next comment of each file
  size_t s = 0;
  while (s < steps.size()) {
    if (steps[s] == KEPT) {
      ++s, ++i, ++j;
      continue;
    }
    int removed = 0, added = 0;
    for (; s < steps.size() && steps[s] != KEPT; ++s) (steps[s] == REMOVED ? removed : added)++;
    const int paired = std::min(removed, added);
    for (int k = 0; k < paired; ++k) {
      const std::string before(comment_text(a, i + k)), after(comment_text(b, j + k));
      changes.push_back({format_message("comment line %d changed: ", j + k + 1) +
                             quoted_text(before) + " \xE2\x86\x92 " + quoted_text(after),
                         "comment line", "changed", j + k + 1, before, after});
    }
    for (int k = paired; k < removed; ++k) {
      const std::string before(comment_text(a, i + k));
      changes.push_back(
          {format_message("comment line %d removed: ", i + k + 1) + quoted_text(before),
           "comment line", "removed", i + k + 1, before, ""});
    }
    for (int k = paired; k < added; ++k) {
      const std::string after(comment_text(b, j + k));
      changes.push_back({format_message("comment line %d added: ", j + k + 1) + quoted_text(after),
                         "comment line", "added", j + k + 1, "", after});
    }
    i += removed;
    j += added;
  }
}

}  // namespace

std::vector<listed_field> router_fields(const file_report& report) {
  std::vector<listed_field> fields;
  if (!report.accepted) return fields;
  const kem_info& info = report.info;
  fields.push_back({"KEM Version ", std::to_string(report.version)});
  fields.push_back({"platform: ", platform_name(info.hw_type)});
  fields.push_back({"firmware: ", std::string(firmware_word(info.firmware_type)) + " (" +
                                      firmware_meaning(info.firmware_type) + ")"});
  fields.push_back({"sides: ", info.side_b_defined != 0 ? "two, A and B" : "one, A"});
  side_fields(fields, info.side_info[0], 'A');
  if (info.side_b_defined != 0) side_fields(fields, info.side_info[1], 'B');
  return fields;
}

std::vector<router_change> router_changes(const file_report& old_report,
                                          const file_report& new_report) {
  const std::vector<listed_field> before = router_fields(old_report);
  const std::vector<listed_field> after = router_fields(new_report);
  std::map<std::string, std::string> old_values, new_values;
  for (const listed_field& f : before) old_values[f.head] = f.value;
  for (const listed_field& f : after) new_values[f.head] = f.value;
  const bool b_before = old_report.info.side_b_defined != 0;
  const bool b_after = new_report.info.side_b_defined != 0;
  const char* const arrow = " \xE2\x86\x92 ";
  std::vector<router_change> changes;
  // Where an identifier's first five bytes stay and its other bytes have names, the names say
  // what changed: the identifier's line would only say it again.
  auto told_by_its_bytes = [&](const listed_field& f) {
    const std::string name = "identifier ";
    if (f.head.size() < name.size() ||
        f.head.compare(f.head.size() - name.size(), name.size(), name) != 0)
      return false;
    const std::string xcvr = f.head.substr(0, f.head.size() - name.size()) + "transceiver ";
    return old_values.count(xcvr) != 0 && new_values.count(xcvr) != 0 &&
           old_values[f.head].compare(0, 14, new_values[f.head], 0, 14) == 0;
  };
  // The fields of both, changed or only the old file's, in the old file's order; then those only
  // the new file has. A side added or taken away is one line, the added side's fields behind it.
  for (const listed_field& f : before) {
    const bool side_b = f.head.compare(0, 7, "side B:") == 0;
    if (f.head == "sides: " && b_before != b_after) {
      if (!b_after) changes.push_back({"side B removed", "side B", "removed", 0, "", ""});
      continue;
    }
    if (side_b && !b_after) continue;
    const auto other = new_values.find(f.head);
    if (other == new_values.end())
      changes.push_back(
          {f.head + f.value + arrow + "(none)", field_name(f.head), "removed", 0, f.value, ""});
    else if (other->second != f.value && !told_by_its_bytes(f))
      changes.push_back({f.head + f.value + arrow + other->second, field_name(f.head), "changed", 0,
                         f.value, other->second});
  }
  if (b_after && !b_before) changes.push_back({"side B added", "side B", "added", 0, "", ""});
  for (const listed_field& f : after) {
    if (old_values.count(f.head) != 0) continue;
    if (b_after && !b_before && f.head.compare(0, 7, "side B:") == 0)
      changes.push_back({f.head + f.value, field_name(f.head), "added", 0, "", f.value});
    else
      changes.push_back(
          {f.head + "(none)" + arrow + f.value, field_name(f.head), "added", 0, "", f.value});
  }
  comment_changes(changes, old_report, new_report);
  return changes;
}

void print_field_listing(const file_report& report, const std::string& bytes, FILE* out) {
  if (!report.accepted) {
    for (const check_problem& p : report.problems)
      if (p.error)
        stream_write(out, format_message("refused by the reader: line %d: ", p.line) +
                              shown_text(p.message) + "\n");
    // The lines as they stand, so that a change to a refused file still shows as one.
    size_t at = 0;
    while (at < bytes.size()) {
      size_t end = bytes.find('\n', at);
      if (end == std::string::npos) end = bytes.size();
      std::string_view line(bytes.data() + at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      stream_write(out, "| " + shown_text(line) + "\n");
      at = end + 1;
    }
    return;
  }
  std::string text;
  for (const listed_field& f : router_fields(report)) text += f.head + f.value + "\n";
  stream_write(out, text);
  for (int k = 0; k < report.comment_count; ++k) {
    text.assign("comment: ").append(quoted_text(comment_text(report, k))).append("\n");
    stream_write(out, text);
  }
}

void print_router_changes(const std::vector<router_change>& changes, bool same_bytes, FILE* out) {
  if (changes.empty() && !same_bytes) stream_write(out, "same router, different form\n");
  for (const router_change& c : changes) stream_write(out, c.line + "\n");
}

void print_router_changes_json(const file_report& old_report, const file_report& new_report,
                               const std::vector<router_change>& changes, bool same_bytes,
                               FILE* out) {
  using json = nlohmann::ordered_json;
  const bool compared = old_report.accepted && new_report.accepted;
  json document = {{"old", old_report.name}, {"new", new_report.name}};
  document["same_router"] = compared && changes.empty();
  document["same_bytes"] = compared && same_bytes;
  json listed = json::array();
  for (const router_change& c : changes) {
    json entry = {{"field", c.field}, {"change", c.change}};
    if (c.comment > 0) entry["comment_line"] = c.comment;
    entry["old"] = c.change == "added" ? json(nullptr) : json(c.old_value);
    entry["new"] = c.change == "removed" ? json(nullptr) : json(c.new_value);
    entry["text"] = c.line;
    listed.push_back(std::move(entry));
  }
  document["changes"] = std::move(listed);
  json refused = json::array();
  for (const file_report* r : {&old_report, &new_report}) {
    if (r->accepted) continue;
    json errors = json::array();
    for (const check_problem& p : r->problems)
      if (p.error)
        errors.push_back(
            {{"line", p.line}, {"column", p.column}, {"message", p.message}, {"code", p.code}});
    refused.push_back({{"file", r->name}, {"errors", std::move(errors)}});
  }
  document["refused"] = std::move(refused);
  stream_write(out, document.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}
