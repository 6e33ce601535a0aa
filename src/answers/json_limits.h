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

// No message of the protocol holds more values than this (a document's text is one value, an
// editor's capabilities some hundreds): the parser keeps each value in a node of its own, some
// fifty bytes for an empty array, so a message of 16 MiB of them would take a gigabyte.
constexpr size_t JSON_MOST_VALUES = size_t{1} << 16;

// Whether text (as JSON, strings passed over) holds at most JSON_MOST_VALUES values, counted as
// the arrays, objects and commas outside strings, in one pass that stops at the first too many.
bool json_values_within(std::string_view text);

// The reason a value of too many values is refused, in kemcheck's words.
std::string json_too_many();

// Where the array or object that text begins with (after blanks) ends: just behind its closing
// bracket, strings passed over; npos where text begins with no bracket or ends first. What
// stands behind it is no part of it: behind a message whose length was given too long, the
// next message.
size_t json_value_end(std::string_view text);

// The text with each escape of a lone UTF-16 surrogate ("\ud800" with no low half after it, or
// a low half alone) replaced by the escape of U+FFFD, as a decoder of UTF-16 replaces it:
// editors send such text, and the parser refuses the whole message for it. Everything else,
// pairs included, is left as it stands.
std::string json_lone_surrogates_replaced(std::string text);

// The text with each byte inside a string that is no part of a well-formed UTF-8 character
// replaced by U+FFFD, as a decoder of UTF-8 replaces it: an editor that keeps a lone surrogate
// in its own 8-bit form, or a byte of another code page, sends such bytes, and the parser
// refuses the whole message for them. Well-formed text is left as it stands.
std::string json_broken_utf8_replaced(std::string_view text);
