// What kemcheck measures in JSON before its parser sees it: the nesting a text reaches, and the
// lone surrogate escapes that editors send and the parser refuses.

#include <gtest/gtest.h>

#include <string>

#include "answers/json_limits.h"

namespace {

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

TEST(JsonLimits, MeasuresNestingOutsideStrings) {
  struct text_case {
    const char* why;
    std::string text;
    bool within;
  };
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
