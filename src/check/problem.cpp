// The words every room uses: severities, quotations, program identifiers.

#include "check/problem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "model/utf8.h"

// The order is worked out on index ranges, and the problems themselves move only once it is
// settled. An empty list passes through unchanged, and a note with no problem before it starts a
// group of its own.
void sort_problems(std::vector<check_problem>& problems) {
  // A problem with the notes behind it is one group, sorted as its problem is.
  struct group {
    size_t first, count;
  };
  std::vector<group> groups;
  // A note lengthens the group opened last, so it must directly follow its problem in the list.
  // Error, note, note, warning gives the groups {0, 3} and {3, 1}.
  for (size_t k = 0; k < problems.size(); ++k)
    if (problems[k].note && !groups.empty())
      ++groups.back().count;
    else
      groups.push_back({k, 1});
  // check_line_lengths reports a long fixed line at the first column past what fits, so by column
  // alone it would land behind the problems it explains. The code is compared by its characters,
  // not by its pointer.
  const auto explains = [](const check_problem& p) { return strcmp(p.code, "long-line") == 0; };
  // The sort is stable, so problems equal in line, column and severity keep the order in which
  // they were found.
  std::stable_sort(groups.begin(), groups.end(),
                   [&problems, &explains](const group& a, const group& b) {
                     const check_problem& x = problems[a.first];
                     const check_problem& y = problems[b.first];
                     if (x.line != y.line) return x.line < y.line;
                     if (explains(x) != explains(y)) return explains(x);
                     if (x.column != y.column) return x.column < y.column;
                     return !x.error && y.error;  // the warning that explains an error first
                   });
  std::vector<check_problem> sorted;
  sorted.reserve(problems.size());
  // The groups cover each index exactly once, so no problem is lost or moved from twice. The moves
  // wait until the sort is over because its comparison reads the problems through their old
  // indexes.
  for (const group& g : groups)
    for (size_t k = g.first; k < g.first + g.count; ++k) sorted.push_back(std::move(problems[k]));
  problems = std::move(sorted);
}

const char* severity_word(const check_problem& problem) {
  // The error flag is tested first, so a problem with both flags set counts as an error.
  return problem.error ? "error" : problem.note ? "note" : "warning";
}

bool is_shown(const check_problem& problem, bool errors_only) {
  return problem.error || (problem.note && !problem.slip) || !errors_only;
}

std::string excerpt(std::string_view text) {
  constexpr size_t SHOWN = 40;
  if (text.size() <= SHOWN) return std::string(text);
  return std::string(text.substr(0, utf8_cut(text, SHOWN - 3))) + "...";
}

std::string identifier_text(const uint8_t progid[8]) {
  // Two digits a byte keep leading zeros, so 5 is written 05 and the text is 23 characters long.
  return format_message("%02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X", progid[0], progid[1], progid[2],
                        progid[3], progid[4], progid[5], progid[6], progid[7]);
}

int append_shown(std::string& out, std::string_view text, size_t& at, bool tab_as_space) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (const size_t length = c >= 0x80 ? utf8_length(text, at) : 0; length > 0) {
    out.append(text.substr(at, length));
    at += length;
    return 1;
  }
  ++at;
  if (c == '\t') {
    out += tab_as_space ? ' ' : '\t';
    return 1;
  }
  if (c < 0x20 || c == 0x7F || c >= 0x80) {  // a high byte here is no part of a character
    out += format_message("\\x%02x", static_cast<unsigned>(c));
    return 4;
  }
  out += static_cast<char>(c);
  return 1;
}

std::string shown_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    // A run of printable ASCII and tabs is shown as it is, in one piece: most text is all such.
    // Eight bytes at a time while none is below 0x20, 0x7F or above.
    size_t end = at;
    constexpr uint64_t ONES = 0x0101010101010101, HIGHS = 0x8080808080808080;
    for (uint64_t word; end + 8 <= text.size(); end += 8) {
      memcpy(&word, text.data() + end, 8);
      const uint64_t dels = word ^ (0x7F * ONES);
      if ((((word - 0x20 * ONES) & ~word) | ((dels - ONES) & ~dels) | word) & HIGHS) break;
    }
    while (end < text.size() && ((text[end] >= 0x20 && text[end] < 0x7F) || text[end] == '\t'))
      ++end;
    shown.append(text.substr(at, end - at));
    at = end;
    if (at < text.size()) append_shown(shown, text, at);
  }
  return shown;
}
