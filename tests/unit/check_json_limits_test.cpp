// What kemcheck measures in JSON before its parser sees it: the nesting a text reaches, and the
// lone surrogate escapes and broken UTF-8 that editors send and the parser refuses, the values
// a text holds and where its first value ends.

#include <gtest/gtest.h>

#include <string>

#include "answers/json_limits.h"

namespace {

// Opens all its arrays before closing them, so a depth of 2 gives [[]] and a depth of 0 an empty
// text.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(JsonLimits, MeasuresNestingOutsideStrings) {
  struct text_case {
    const char* why;
    std::string text;
    bool within;
  };
  // Several texts are left unclosed, because the measure needs no valid JSON. The siblings reach
  // 41 levels, the outer array and 40 inside it, though they open 81 brackets. After the escaped
  // backslash the string is closed, so the brackets behind it count on top of the first one and go
  // one level too deep; taking that quote as escaped would hide them in the string.
  const text_case cases[] = {
      {"the deepest taken", nested(JSON_DEEPEST), true},
      {"one level more", nested(JSON_DEEPEST + 1), false},
      {"objects count as arrays do", std::string(JSON_DEEPEST + 1, '{'), false},
      {"siblings do not add up", "[" + nested(40) + "," + nested(40) + "]", true},
      {"brackets in a string are text", "\"" + std::string(100, '[') + "\"", true},
      {"an escaped quote keeps the string open", "\"\\\"" + std::string(100, '[') + "\"", true},
      {"an escaped backslash ends before the quote", "[\"\\\\\"" + std::string(JSON_DEEPEST, '['),
       false},
      {"closing brackets alone", std::string(1000, ']'), true},
      {"not JSON at all", "1e400", true},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.within, json_depth_within(c.text));
  }
}

TEST(JsonLimits, ReplacesLoneSurrogatesOnly) {
  struct text_case {
    const char* why;
    const char* text;
    const char* replaced;
  };
  // The replacement is an escape of the same six characters, so the text keeps its length. With
  // two high halves in a row only the first is lone: the second must be looked at again as the
  // possible start of a pair. In the text with two backslashes the first escapes the second, so
  // the u behind them is an ordinary letter.
  const text_case cases[] = {
      {"a lone high half", R"(["a\ud800b"])", R"(["a\ufffdb"])"},
      {"a lone low half", R"(["\uDC00"])", R"(["\ufffd"])"},
      {"a high half at the string's end", R"(["x\ud83d"])", R"(["x\ufffd"])"},
      {"a pair stays", R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},
      {"two high halves, then a low", R"(["\ud800\ud83d\ude00"])", R"(["\ufffd\ud83d\ude00"])"},
      {"an escaped backslash is no escape", R"(["\\ud800"])", R"(["\\ud800"])"},
      {"outside a string nothing changes", R"(\ud800)", R"(\ud800)"},
      {"other escapes stay", R"(["\n\u0041\""])", R"(["\n\u0041\""])"},
      {"an escape cut short stays for the parser", R"(["\ud8)", R"(["\ud8)"},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.replaced, json_lone_surrogates_replaced(c.text));
  }
}

TEST(JsonLimits, CountsValuesOutsideStrings) {
  struct text_case {
    const char* why;
    std::string text;
    bool within;
  };
  // An array with n commas counts as n + 1 elements plus itself, so two commas fewer than the
  // limit reach it exactly. One more comma, as in the next case, goes over. The elements between
  // the commas may be missing, since they are counted without being parsed.
  const std::string commas(JSON_MOST_VALUES - 2, ',');  // the array and its elements
  const text_case cases[] = {
      {"as many values as taken", "[" + commas + "]", true},
      {"one more", "[" + commas + ",0]", false},
      {"empty objects count", std::string(JSON_MOST_VALUES + 1, '{'), false},
      {"commas in a string are text", "[\"" + commas + commas + "\"]", true},
      {"an escaped quote keeps the string open", "[\"\\\"" + commas + commas + "\"]", true},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.within, json_values_within(c.text));
  }
}

TEST(JsonLimits, FindsWhereTheFirstValueEnds) {
  struct text_case {
    const char* why;
    const char* text;
    size_t end;
  };
  // The end is the offset just behind the closing bracket, blanks in front included: three blanks
  // and [] give 5. In the third text the brackets inside strings and the escaped quote are passed
  // over, and the last brace, the twelfth byte, closes the value. An unfinished value and a text
  // that does not open with a bracket both give npos.
  const text_case cases[] = {
      {"a message and the next one's header", "{\"a\":[1]}Content-Length: 2", 9},
      {"blanks before it", " \r\n[]x", 5},
      {"brackets in a string", "{\"}\":\"]\\\"}\"}rest", 12},
      {"a message cut short", "{\"a\":[1]", std::string::npos},
      {"no bracket first", "1]", std::string::npos},
      {"nothing", "", std::string::npos},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.end, json_value_end(c.text));
  }
}

TEST(JsonLimits, ReplacesBytesThatAreNoUtf8InStrings) {
  struct text_case {
    const char* why;
    const char* text;
    const char* replaced;
  };
  // Each bad byte becomes a replacement character of its own, which takes three bytes in UTF-8.
  // The three bytes of the surrogate therefore grow to nine, and offsets into the old text no
  // longer fit the new one.
  const text_case cases[] = {
      {"a lone surrogate in its 8-bit form: three bytes, none a character", "[\"a\xED\xA0\x80z\"]",
       "[\"a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\"]"},
      {"a byte of another code page", "[\"caf\xE9\"]", "[\"caf\xEF\xBF\xBD\"]"},
      {"well-formed characters stay", "[\"caf\xC3\xA9 \xF0\x9F\x98\x80\"]",
       "[\"caf\xC3\xA9 \xF0\x9F\x98\x80\"]"},
      {"an escaped quote keeps the string open", "[\"\\\"\xFF\"]", "[\"\\\"\xEF\xBF\xBD\"]"},
      {"outside a string nothing changes", "\xFF[]", "\xFF[]"},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.replaced, json_broken_utf8_replaced(c.text));
  }
}
