// A problem's span, by the same rule for every form that marks one.

#include "report/problem_span.h"

#include <algorithm>

// Offsets are held within the text, so a column past its end gives an empty span there.
text_span problem_span(std::string_view text, const check_problem& p) {
  if (p.column <= 0) return {0, text.size()};
  const size_t first = std::min(static_cast<size_t>(p.column - 1), text.size());
  if (p.fix.column > 0 && p.fix.column <= p.column) {
    // A fix at column 3 of length 6 ends at offset 8; a problem at column 5 then spans [4, 8).
    const size_t fix_end =
        static_cast<size_t>(p.fix.column - 1) + static_cast<size_t>(p.fix.length);
    if (fix_end > first) return {first, std::min(text.size(), fix_end)};
  }
  size_t last = first;
  while (last < text.size() && text[last] != ' ' && text[last] != '\t' && text[last] != ':') ++last;
  if (last == first && last < text.size()) ++last;
  return {first, last};
}
