// What kemcheck takes as JSON before its parser sees it: the parser copies, prints and frees a
// value by recursion, so a value nested deeper than any description or message could be would
// take the stack with it. The text is measured first, in one pass that keeps nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// No description and no message of the protocol nests its arrays and objects deeper than this
// (an editor's capabilities go some ten deep); the parser's recursion is safe far beyond it.
constexpr size_t JSON_DEEPEST = 64;

// Whether no array or object in text (as JSON, strings passed over) lies more than JSON_DEEPEST
// deep. Text that is not JSON may pass: the parser then refuses it.
bool json_depth_within(std::string_view text);

// The reason a value nested too deep is refused, in kemcheck's words.
std::string json_too_deep();

// The text with each escape of a lone UTF-16 surrogate ("\ud800" with no low half after it, or
// a low half alone) replaced by the escape of U+FFFD, as a decoder of UTF-16 replaces it:
// editors send such text, and the parser refuses the whole message for it. Everything else,
// pairs included, is left as it stands.
std::string json_lone_surrogates_replaced(std::string text);
