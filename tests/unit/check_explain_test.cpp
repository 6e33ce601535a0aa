/*
 * Checks the printed explanation and the editor notes made from the bytes of a router file. Most
 * cases take the file that file_with gives, replace lines by their number, and pass the bytes
 * through check_bytes; the report then goes to print_explanation or to field_notes. The
 * explanation is searched for pieces of text with their blanks and often their line end, so column
 * widths are part of what is checked. For refused files the tests also name what must not appear.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_support.h"
#include "report/explain.h"
#include "report/field_notes.h"

namespace {

// The file is checked before the capture starts, so the text returned holds only what
// print_explanation writes to stdout.
std::string explanation(const std::string& bytes) {
  const file_report report = check_bytes(bytes);
  testing::internal::CaptureStdout();
  print_explanation(report, stdout);
  return testing::internal::GetCapturedStdout();
}

// Takes out the first occurrence only. The line must be in the text: otherwise find gives npos and
// erase throws std::out_of_range. Passed with its "\r\n", the whole line goes and each line behind
// it moves up by one.
std::string without_line(std::string text, const std::string& line) {
  return text.erase(text.find(line), line.size());
}

}  // namespace

// Each field with its raw value and what it means: the names of the codes, the identifier's
// bytes, a buffer value as its signed reading beside kemforge's default.
TEST(CheckExplain, DecodesEveryField) {
  // The fifteenth value, 65535, is read as a signed 16-bit number: 65535 - 65536 = -1, which
  // differs from the default 9 and is marked as changed. The other expected lines come from lines
  // left as file_with gives them.
  const std::string text = explanation(file_with({{9, "2 0 0 0 0 3 8 3 0 2 3 11 11 9 65535"}}));
  const char* const expected[] = {
      "T.KEM: router description, KEM Version 1, Quorix router module or CRM-7 router core "
      "module (a file does not tell them apart)\n",
      "  line 5   firmware            \"FLEXIBLE\": flexible router\n",
      "  line 7   side B identifier   80:00:01:01:01:01:03:21\n",
      "             byte 5     01     firmware kind: flexible router\n",
      "             byte 6     03     transceiver id 3: Twisted Pair 1250 (TW-A1)\n",
      "             byte 7     21     model byte: version 1, memory 0, clock bit 1\n",
      "             value 15      -1  (default 9, changed)\n",
      "             figure 2  clock code              4  5 MHz\n",
      "             figure 3  bit-rate code           4  78K\n",
      "             figure 4  medium code             1  twisted pair\n",
      "  line 13  comment 2           \"second comment\"\n",
  };
  // Each piece is searched for from the start of the text, so the order of the list is not
  // checked.
  for (const char* line : expected) EXPECT_NE(std::string::npos, text.find(line)) << line;
}

TEST(CheckExplain, SaysWhatItCannotDecode) {
  // Identifier bytes count from 0 and are hexadecimal: byte 6 is 63, 6 * 16 + 3 = 99. Parameter
  // figures count from 1 and are decimal, so the 9 is figure 2.
  const std::string text =
      explanation(file_with({{6, "80:00:01:01:01:07:63:01"}, {10, "0 9 4 1 3 1254 0"}}));
  const char* const expected[] = {
      "             byte 5     07     firmware kind: none of the two (00 repeater, 01 flexible)\n",
      "             byte 6     63     transceiver id 99: in no row or rate list of the catalogue\n",
      "             figure 2  clock code              9  (unknown code)\n",
  };
  for (const char* line : expected) EXPECT_NE(std::string::npos, text.find(line)) << line;
}

// Bytes 0-4 are called the router module's prefix only where they are, in a router module's file.
TEST(CheckExplain, NamesThePrefixOnlyWhereItIsTheRouterModules) {
  // Only side B's identifier changes; side A keeps the module's prefix, so one explanation must
  // hold both wordings.
  const std::string other = explanation(file_with({{7, "12:34:56:78:9A:01:01:01"}}));
  EXPECT_NE(std::string::npos,
            other.find("bytes 0-4         12:34:56:78:9A, not the router module's prefix "
                       "80:00:01:01:01\n"));
  EXPECT_NE(std::string::npos,
            other.find("bytes 0-4         80:00:01:01:01, the router module's prefix\n"));
  // Here side A's lines make the file another platform's, while side B's identifier still begins
  // with the router module's bytes. The prefix must then be called foreign to the file, not simply
  // the module's.
  const std::string protodeck =
      explanation(file_with({{6, "52:4F:55:54:45:52:5F:41"}, {10, "0 4 4 1 3 1254 6938"}}));
  EXPECT_NE(std::string::npos,
            protodeck.find("bytes 0-4         80:00:01:01:01, a router module's prefix, in a "
                           "file of another platform\n"));
}

TEST(CheckExplain, ShowsSideBOfAOneSidedFileAsNotRead) {
  const std::string text = explanation(file_with({{7, "*"}, {9, "*"}, {11, "0 5 0 1 3 1254 0"}}));
  EXPECT_NE(std::string::npos,
            text.find("  line 7   side B identifier   *: the file has one side\n"));
  EXPECT_NE(
      std::string::npos,
      text.find("  line 11  side B parameters   \"0 5 0 1 3 1254 0\" (not read: one side)\n"));
  // Side B's buffer line, a "*" here, gets no heading at all, unlike the identifier and parameter
  // lines.
  EXPECT_EQ(std::string::npos, text.find("side B buffer values"));
}

// A refused file: the lines read before the refused one, the refused line, and behind it the
// lines that read in their places; where a slip explains the refusal, nothing behind it.
TEST(CheckExplain, DecodesTheLinesAroundARefusedOne) {
  struct refused_case {
    const char* why;
    std::string text;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  const refused_case cases[] = {
      {"a firmware word cut short: every other line reads in place",
       file_with({{5, "FLEX"}}),
       {"T.KEM: the reader refuses line 5; the lines before it, and behind it as if it were "
        "right\n",
        "  line 5   firmware            \"FLEX\" (refused: see the error below)\n",
        "             byte 6     03     transceiver id 3: Twisted Pair 1250 (TW-A1)\n",
        "             figure 2  clock code              5  10 MHz\n"},
       {"router description, KEM Version", "comment"}},
      {"a side B parameter line that does not read behind a refused buffer line",
       file_with({{8, "2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 9"}, {11, "0 5 x 1 3 1254 0"}}),
       {"  line 8   side A buffer values \"2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 9\" (refused: see the "
        "error below)\n",
        "  line 10  side A parameters\n",
        "  line 11  side B parameters   \"0 5 x 1 3 1254 0\" (does not read in place)\n"},
       {"line 11  side B parameters\n"}},
      {"a file that ends at its notice line",
       "File: T.KEM generated by KEMFORGE Revision 1.7, KEM Version 1\r\n",
       {"T.KEM: the reader refuses line 2; the lines before it\n",
        "  line 2   notice              (the file ends before it: see the error below)\n"},
       {"line 3 "}},
      {"a line missing: the slip explains it, and nothing behind it is shown",
       without_line(file_with({}), "80:00:01:01:01:01:03:21\r\n"),
       {"T.KEM: the reader refuses line 7; the lines before it\n",
        "             byte 6     01     transceiver id 1: Twisted Pair 78 (TW-A2)\n"},
       {"line 8 ", "line 10 "}},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string text = explanation(c.text);
    for (const char* line : c.present) EXPECT_NE(std::string::npos, text.find(line)) << line;
    for (const char* line : c.absent) EXPECT_EQ(std::string::npos, text.find(line)) << line;
  }
}

// The notes an editor shows as hints and on hovering: of a refused file, those of the lines
// read before the refused one and of the lines behind it that read in place, none of the
// refused line; where a slip explains the refusal, none behind it.
TEST(CheckExplain, NotesTheFieldsAroundARefusedLine) {
  struct notes_case {
    const char* why;
    std::string text;
    std::vector<int> lines;  // the lines that have notes
    size_t count;
  };
  const notes_case cases[] = {
      {"a file the reader takes", file_with({}), {6, 7, 8, 9, 10, 11}, 50},
      {"a sixteenth buffer value",
       file_with({{8, "2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 9"}}),
       {6, 7, 9, 10, 11},
       35},
      {"a refused identifier, and a parameter line behind it that does not read",
       file_with({{6, "80:00:01:01:01:01:0G:01"}, {11, "0 5 x 1 3 1254 0"}}),
       {7, 8, 9, 10},
       40},
      {"side B's identifier missing: a slip explains it",
       without_line(file_with({}), "80:00:01:01:01:01:03:21\r\n"),
       {6},
       3},
      {"a one-sided file refused at its parameter line",
       file_with({{7, "*"}, {9, "*"}, {10, "0 4 4 1 3 x 0"}, {11, "*"}}),
       {6, 8},
       18},
  };
  for (const notes_case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<field_note> notes = field_notes(check_bytes(c.text));
    std::vector<int> lines;
    // Keeps one number for each run of notes on the same line. Notes out of order would bring a
    // line number back a second time and fail the comparison, so this checks their order too.
    for (const field_note& note : notes)
      if (lines.empty() || lines.back() != note.line) lines.push_back(note.line);
    EXPECT_EQ(c.lines, lines);
    EXPECT_EQ(c.count, notes.size());
  }
}
