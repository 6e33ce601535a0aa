// One forward pass over the bytes for each question; nothing is parsed or kept.

#include "answers/json_limits.h"

#include "model/utf8.h"

namespace {

// The four hex digits of a \u escape at text[at] (just behind the 'u'), or -1.
long hex4(std::string_view text, size_t at) {
  // With fewer than four bytes left there is no escape, and the loop below would read past the end
  // of text.
  if (at + 4 > text.size()) return -1;
  long value = 0;
  for (size_t k = at; k < at + 4; ++k) {
    const char c = text[k];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    // For "00e9" the value goes 0, 0, 14, then 14 * 16 + 9 = 233.
    value = value * 16 + digit;
  }
  return value;
}

// The -1 that hex4 returns for a bad escape lies outside both ranges, so its result can be passed
// here unchecked.
bool is_high(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool json_depth_within(std::string_view text) {
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;  // the escaped byte, a quote or a backslash included
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Counted before the test: the 64th open bracket passes, the 65th ends the scan.
      if (++depth > JSON_DEEPEST) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The test for depth above 0 keeps a stray closing bracket from wrapping the unsigned count.
      --depth;
    }
  }
  return true;
}

std::string json_too_deep() {
  return "arrays and objects nested deeper than " + std::to_string(JSON_DEEPEST) + " levels";
}

bool json_values_within(std::string_view text) {
  // Starts at 1 so that filled arrays come out right: "[1,2]" gives 1, plus 1 for the bracket,
  // plus 1 for the comma, the array and its two items. An empty array or object counts one too
  // many.
  size_t values = 1;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if ((c == '[' || c == '{' || c == ',') && ++values > JSON_MOST_VALUES) {
      return false;
    }
  }
  return true;
}

std::string json_too_many() { return "more than " + std::to_string(JSON_MOST_VALUES) + " values"; }

size_t json_value_end(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || (text[first] != '[' && text[first] != '{'))
    return std::string_view::npos;
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = first; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // The scan starts on a bracket, so depth is at least 1 from here until the return below, and
      // the decrement needs no guard. Kinds of bracket are not matched against each other.
      ++depth;
    } else if ((c == ']' || c == '}') && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

std::string json_lone_surrogates_replaced(std::string text) {
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      in_string = c == '"';
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\' || i + 1 >= text.size()) continue;
    if (text[i + 1] != 'u') {
      ++i;  // an escape of one byte
      continue;
    }
    const long unit = hex4(text, i + 2);
    if (unit < 0) {
      ++i;  // not an escape the parser takes: it refuses the text
      continue;
    }
    // With the backslash at i, the second escape's backslash is at i + 6 and its digits at i + 8
    // to i + 11.
    if (is_high(unit) && i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
        is_low(hex4(text, i + 8))) {
      i += 11;  // a pair: one character
      continue;
    }
    // Four characters replace four, so the text keeps its length and i stays valid. After a lone
    // high half the next escape is judged by itself and may still begin a pair.
    if (is_high(unit) || is_low(unit)) text.replace(i + 2, 4, "fffd");
    i += 5;
  }
  return text;
}

std::string json_broken_utf8_replaced(std::string_view text) {
  std::string mended;
  mended.reserve(text.size());
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (in_string && byte >= 0x80) {
      const size_t length = utf8_length(text, i);
      // One byte is replaced and the scan goes on with the next, so a character cut short does not
      // swallow the quote behind it.
      if (length == 0) {
        mended += "\xEF\xBF\xBD";  // U+FFFD in UTF-8
        continue;
      }
      mended.append(text.substr(i, length));
      i += length - 1;
      continue;
    }
    mended += c;
    if (!in_string) {
      in_string = c == '"';
    } else if (c == '\\' && i + 1 < text.size()) {
      mended += text[++i];  // an escaped byte, a quote or a backslash included
    } else if (c == '"') {
      in_string = false;
    }
  }
  return mended;
}
