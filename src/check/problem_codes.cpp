// The problem codes, once: the options take a code only from here, and the SARIF form describes
// its rules from here. The ctest kemcheck.sarif compares the rows with the manual page.

#include "check/problem_codes.h"

#include <algorithm>
#include <iterator>

// In the order of kemcheck(1)'s PROBLEM CODES, with its words (quotes as plain '"').
const problem_code problem_codes[] = {
    {"cannot-open", CODE_ERROR,
     "The file cannot be opened (no such file, a directory, a device, no permission)."},
    {"line-missing", CODE_ERROR, "The file ends where a line the reader needs is expected."},
    {"ctrl-z", CODE_ERROR, "A Ctrl-Z byte ends the file for the reader before a line it needs."},
    {"no-kem-version", CODE_ERROR,
     "The header line does not hold \"KEM Version\" within its first 98 bytes."},
    {"no-version-number", CODE_ERROR, "No number follows \"KEM Version\"."},
    {"nul-byte", CODE_ERROR,
     "A NUL byte ends a line for the reader before what it needs: the message gives its column."},
    {"utf-16", CODE_ERROR,
     "The file is UTF-16 text (it begins with the bytes FF FE or FE FF, or every other byte is a "
     "NUL), which the reader does not take."},
    {"cr-line-ends", CODE_ERROR,
     "The file's lines end in a CR alone: the reader drops every CR and reads the whole file as "
     "one line."},
    {"firmware-word", CODE_ERROR, "The firmware line begins with neither FLEXIBLE nor REPEATER."},
    {"identifier-form", CODE_ERROR,
     "An identifier line is not eight hexadecimal bytes joined by colons (or, on side B, a *)."},
    {"too-few-values", CODE_ERROR, "A buffer or parameter line ends before its last value."},
    {"not-a-number", CODE_ERROR,
     "Text that is no number stands where a value is expected (a letter O for a zero)."},
    {"value-out-of-range", CODE_ERROR, "A value is outside the range the reader takes."},
    {"too-many-values", CODE_ERROR, "A buffer line holds a sixteenth value."},
    {"no-memory", CODE_ERROR, "The reader ran out of memory for a comment line."},
    {"refused", CODE_ERROR, "The reader refused the file for another reason."},
    {"too-large", CODE_WARNING,
     "The file is larger than kemcheck keeps (4 GiB); only its beginning was checked."},
    {"long-line", CODE_WARNING,
     "A fixed line is longer than 98 bytes, so every later line moves down by one."},
    {"long-comment", CODE_WARNING,
     "A comment text of 98 bytes or more (99 with its double quote) is cut, or ends the comments."},
    {"unknown-code", CODE_WARNING, "A bit-rate, clock or medium code is none of its enumeration."},
    {"unknown-transceiver", CODE_WARNING,
     "Identifier byte 6 is no transceiver id of the catalogue."},
    {"transceiver-firmware", CODE_WARNING,
     "The transceiver is never written with this firmware kind."},
    {"rate-not-offered", CODE_WARNING, "The bit rate is not one the transceiver offers."},
    {"clock-not-offered", CODE_WARNING,
     "The clock is not one offered at this bit rate (and medium)."},
    {"no-such-channel", CODE_WARNING,
     "No transceiver of the catalogue runs at this bit rate on this medium."},
    {"wrong-medium", CODE_WARNING, "The medium is not the transceiver's."},
    {"firmware-byte", CODE_WARNING, "Identifier byte 5 disagrees with the firmware line."},
    {"model-byte", CODE_WARNING, "Identifier byte 7 disagrees with the clock."},
    {"never-written", CODE_WARNING,
     "The transceiver, bit rate, clock and medium together are never written."},
    {"other-platform", CODE_WARNING,
     "Side B's identifier is one of another platform than side A's."},
    {"wrong-side-identifier", CODE_WARNING,
     "A Protodeck 3.00 identifier reads ROUTER_A on side B, or ROUTER_B on side A."},
    {"identifier-start", CODE_WARNING, "Identifier bytes 0 to 4 are not the platform's."},
    {"ignored-text", CODE_WARNING,
     "Text the reader passes over: behind the firmware word, behind the eight identifier bytes, "
     "behind the fifteen buffer values or the seven parameter figures, or on side B's lines of a "
     "one-sided file."},
    {"ignored-lines", CODE_WARNING,
     "Lines after the end of the comments (an empty line, or a line without a double quote at its "
     "start, ends them), which the reader never reads."},
    {"processor-model", CODE_WARNING,
     "The processor model is not the one the questionnaire writes."},
    {"firmware-revision", CODE_WARNING, "The firmware revision is none the questionnaire takes."},
    {"joined-sides", CODE_NOTE,
     "The two sides are each one the questionnaire writes, but it never writes them in one file "
     "(JOIN makes such files from two one-sided ones). The file is still valid; --answers finds no "
     "answers for it."},
    {"empty-lines-at-end", CODE_NOTE,
     "Only empty lines follow the comments. The reader ends the comments at the first and reads "
     "no further, so the file is valid, but kemforge never writes them: --answers finds no "
     "answers for the file until they are removed."},
    {"line-missing-above", CODE_NOTE,
     "A fixed line seems to be missing: the refused line has the form of the fixed line after it, "
     "or of a comment, and the file reads best with a line put back above it. The lines after it "
     "are checked as if so. In a file the reader takes, the note stands in the place of the "
     "warnings the slip explains, with the fix that undoes it."},
    {"line-too-many", CODE_NOTE,
     "A line seems to be one too many: it repeats the line before it, or the file reads best "
     "without it. The lines after it are checked as if so. In a file the reader takes, the note "
     "stands in the place of the warnings the slip explains, with the fix that undoes it."},
    {"lines-swapped", CODE_NOTE,
     "Two lines seem to be swapped: each has the form of the other's place. The lines after them "
     "are checked as if swapped back. In a file the reader takes, the note stands in the place of "
     "the warnings the slip explains, with the fix that undoes it."},
    {"line-broken", CODE_NOTE,
     "Two lines together hold one fixed line, as an editor leaves a line broken in two. The lines "
     "after them are checked as if joined. In a file the reader takes, the note stands in the "
     "place of the warnings the slip explains, with the fix that undoes it."},
    {"lines-run-together", CODE_NOTE,
     "One line holds two fixed lines, as an editor leaves two lines joined. The lines after it are "
     "checked as if it were two. In a file the reader takes, the note stands in the place of the "
     "warnings the slip explains, with the fix that undoes it."},
    {"digit-mistyped", CODE_NOTE,
     "A hexadecimal digit of an identifier seems mistyped: with one other digit the identifier is "
     "a Protodeck router's own and the file holds no problem. The note stands in the place of the "
     "warnings the digit explains, with the fix that sets it."},
};

// The count is taken here because the array's length is known only where its rows stand: the
// header declares problem_codes without a bound, so std::size would not compile in a file that
// sees only the header. It follows the rows by itself when one is added or removed. The header's
// extern declaration must come before this line, since a const at namespace scope is otherwise
// local to its file and other files could not link to it. The value is a compile-time constant, so
// it is already set when constructors of static objects elsewhere run.
const size_t problem_code_count = std::size(problem_codes);

// Goes through the rows from the first and stops at the first whose whole name equals the one
// given, case included. So "nul-byte" gives the sixth row, problem_codes + 5, while "nul",
// "NUL-BYTE" and an empty name, such as the code a check_problem has by default, give null. Names
// must stay unique, because a second row with the same name would never be found. The pointer
// leads into the table itself, which lasts as long as the program: the caller frees nothing and
// may keep it, but must test it for null before reading the row.
const problem_code* find_problem_code(std::string_view name) {
  // One past the last row, which is both where the search stops and its sign that nothing matched;
  // there is no row there to read. Like std::size above, std::end needs the array's bound, so this
  // search has to stay in the file that holds the rows.
  const problem_code* end = std::end(problem_codes);
  // The rows stand in the manual page's order, not sorted by name, so a binary search would miss
  // codes; each row is tried in turn. The comparison is between a string_view and a C string, so
  // it goes by length and characters and not by address, and name needs no NUL behind it: it may
  // be a slice of a longer text. Each row's name must be a real string, never null, since its
  // length is measured for the comparison.
  const problem_code* found = std::find_if(
      std::begin(problem_codes), end, [&name](const problem_code& c) { return name == c.name; });
  // The end pointer is turned into null here, so that a caller can test the result without knowing
  // the table's bounds and cannot take the place behind the last row for a row.
  return found != end ? found : nullptr;
}
