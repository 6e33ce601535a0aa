// What kemcheck finds: one problem of a file, at a line and column, with a message in words and
// a code for scripts; and the helpers that word a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// A repair whose outcome is certain, carried by the problem it mends: the characters from
// `column` (from 1) on, `length` of them, of the problem's line are replaced by `replacement`
// (nothing: they are removed). A column of 0 is no fix: what to do is for the user to judge.
// A fix of whole lines (lines > 0), as undoing a slip of an edit takes, replaces the text of the
// file's lines `first` to `first + lines - 1` (the line end of the last one kept) by
// `replacement`, in which each '\n' stands for the file's line end; its column is 1.
struct check_fix {
  int column = 0;
  int length = 0;
  std::string replacement;
  std::string what;  // the change in words, as an order: "set identifier byte 5 to 23"
  int first = 0;     // a fix of whole lines: the first line it replaces
  int lines = 0;     // and how many; 0 for a fix within the problem's line
};

struct check_problem {
  bool error;  // the reader refuses the file; otherwise a warning
  int line;    // the file's own line number (as an editor counts); 0 for the file as a whole
  int column;  // the column in that line (from 1), or 0 for the line as a whole
  std::string message;
  const char* code = "";  // the kind of problem, stable across versions (see kemcheck(1))
  char side = 0;          // 'A' or 'B' for a problem of one side's lines, else 0
  bool note = false;      // a hint about the problem before it, neither error nor warning
  bool slip = false;      // a note that names the slip behind a file's warnings, in their place:
                          // it counts, and is shown, as a warning
  bool alone = false;     // a note of a valid file that explains no problem before it
  check_fix fix = {};     // where the repair is certain
};

// Puts problems in the order they are reported: by line, and in a line by column (the line as a
// whole first), except that a line too long for the reader, which explains the others of its
// line, comes before them. A note stays right behind the problem it follows.
void sort_problems(std::vector<check_problem>& problems);

// "error", "warning" or "note".
const char* severity_word(const check_problem& problem);

// Is the problem shown under --severity=error (errors_only)? Errors, and the notes that go with
// them, always are.
bool is_shown(const check_problem& problem, bool errors_only);

// ---- the words of a message ----

// A message formatted as printf does, of at most a few hundred characters. The patterns are
// the program's own literals.
template <typename... Args>
std::string format_message(const char* pattern, Args... args) {
  char text[512];
  snprintf(text, sizeof text, pattern, args...);
  return text;
}

// A short quotation of text for a message: at most about 40 characters, the rest elided.
std::string excerpt(std::string_view text);

// ---- text from a file, shown on a terminal ----

// The character at text[at] as a terminal is shown it, appended to out; at moves past it.
// Returns the columns it takes. A control byte (C0 but tab, DEL) and a byte of 0x80-0xFF that
// is no part of a UTF-8 character are shown as \xHH, so that a file cannot move the cursor,
// clear the screen or hide lines, nor put a broken character on the terminal; a tab stays a
// tab, or becomes a space with tab_as_space; a UTF-8 character stays whole, in one column.
int append_shown(std::string& out, std::string_view text, size_t& at, bool tab_as_space = false);

// Text for a terminal: every character as append_shown shows it.
std::string shown_text(std::string_view text);

// A program identifier as the file writes it: 80:00:01:01:01:01:01:01.
std::string identifier_text(const uint8_t progid[8]);
