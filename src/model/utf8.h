// UTF-8 as Unicode's table of well-formed byte sequences gives it: the one text rule that the
// comment entry, kemcheck's reports and the page share, so that all of them see the same
// characters in the same bytes.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the UTF-8 character of two to four bytes that begins at text[at], or 0 where none
// does: an ASCII byte, a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF,
// or a character cut short.
size_t utf8_length(std::string_view text, size_t at);

// Where text is cut to at most longest bytes without cutting a character in two: longest, or
// less where a well-formed character of two to four bytes straddles that cut (it then begins
// what follows). Bytes that are no such character are cut where they stand. Reads at most three
// bytes beyond longest.
size_t utf8_cut(std::string_view text, size_t longest);
