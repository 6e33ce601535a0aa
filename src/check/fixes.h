// The repairs kemcheck is sure of: made where a problem is found, kept only where nothing is
// guessed, and applied to a file's own bytes, for --fix and --format=diff.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/code_selection.h"
#include "check/file_report.h"

// A fix that sets the run of characters at `place` that is_part takes (blanks before it passed
// over) to `replacement`. No fix (column 0) where the place is not known or holds no such run.
check_fix run_fix(const line_map& map, line_place place, bool (*is_part)(char),
                  std::string replacement, std::string what);

// The same for the characters from `first` to `last` of the line, both included.
check_fix span_fix(int first, int last, std::string replacement, std::string what);

bool is_hex_digit(char c);
bool is_figure_part(char c);  // anything but a blank: a figure as the reader reads it

// Takes away every fix that rests on a guess: those of problems a note follows, and of any
// problem after a guessed slip or a line too long for the reader, after which the lines are
// read as if; those not within a line the map keeps whole; and any overlapping another fix.
void keep_certain_fixes(file_report& report);

// Takes away every fix that does not mend what it says: one whose file, checked again, still
// holds its problem or holds a problem the file did not (a file the reader refuses may show
// warnings its refusal hid, never a new error). Each fix is tried alone, on the file's fixed
// lines and the line behind them, where every fix but a slip's lies.
void keep_fixes_that_mend(file_report& report);

// The problems whose fix goes into the file: those with a fix that are shown (errors_only as
// --severity=error), in the file's order.
std::vector<const check_problem*> fixes_to_apply(const file_report& report, bool errors_only);

// The file's bytes with the fixes applied. A fix whose line in the bytes is not the line the
// check read (a CR inside it, a Ctrl-Z before it) is left out, and so not in `applied`.
std::string apply_fixes(std::string_view bytes, const file_report& report, bool errors_only,
                        std::vector<const check_problem*>& applied);

// A fix can bring to light a problem that another hid, whose fix only the next check offers: the
// fixes are made pass after pass, each pass checking what the one before made, until a pass
// changes nothing or FIX_PASSES passes are made.
constexpr int FIX_PASSES = 8;

// The file's bytes once every certain fix is made, pass after pass, report being the check of
// bytes (after the selection) and each later pass checked as the file named so with that selection.
std::string settled_fixes(std::string_view bytes, const file_report& report,
                          const code_selection& selection, bool errors_only);

// Writes the fixes into the file of that name as apply_fixes makes them, through the safe writer
// as replace_file_bytes does, a line at a time: the memory it takes is that of a few lines,
// whatever the file's size. Returns FIX_DONE with applied set (the file is replaced only where
// some fix was made), or a failure with errno set, applied empty and the file as it was. Given
// seen, the file is replaced only while it is still the one seen (check/file_seen.h), else
// FIX_CHANGED, and it keeps what was written there.
enum fix_outcome { FIX_DONE = 0, FIX_READ_FAILED = 1, FIX_WRITE_FAILED = 2, FIX_CHANGED = 3 };
struct file_seen;
int fix_file_in_place(const std::string& name, const file_report& report, bool errors_only,
                      std::vector<const check_problem*>& applied, const file_seen* seen = nullptr);

// A unified diff of two texts, as diff -u writes it, with three lines of context; "" when they
// are the same. Lines are compared and shown with their own line ends.
std::string unified_diff(const std::string& name, std::string_view before, std::string_view after);

// The exact bytes of the file of that name (UTF-8), or false with errno set: EFBIG when it holds
// more than most bytes, of which no more than most + 1 are read (a device that never ends).
bool read_file_bytes(const std::string& name, std::string& bytes,
                     size_t most = static_cast<size_t>(-1));

// Puts bytes in the place of the file of that name through the safe writer: a new file beside
// it, renamed over it once complete, with its permissions; a symbolic link keeps pointing at
// the file it names, which is the one replaced. False, with the file as it was, on any failure.
bool replace_file_bytes(const std::string& name, const std::string& bytes);
