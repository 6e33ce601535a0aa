#include <gtest/gtest.h>

#include <string>

#include "check_support.h"
#include "report/report_text.h"

namespace {

std::string printed(const file_report& report, const report_style& style) {
  testing::internal::CaptureStdout();
  print_report(report, style, stdout);
  return testing::internal::GetCapturedStdout();
}

report_style quiet() {
  report_style style;
  style.quiet = true;
  return style;
}

}  // namespace

// FILE:LINE:COLUMN: as compilers print it, the line quoted, a caret under the column; no column
// for a problem of the line as a whole.
TEST(CheckReportText, PrintsEachProblemWithItsLineAndACaret) {
  const file_report report = check_bytes(file_with({{9, "2 0 0"}}));
  EXPECT_EQ(
      "T.KEM:9: error: side B's buffer line holds 3 values where 15 are expected "
      "[too-few-values]\n"
      " 9 | 2 0 0\n",
      printed(report, quiet()));
  const file_report warned = check_bytes(file_with({{10, "0 4 4 1 3 1254 0 7"}}));
  EXPECT_EQ(
      "T.KEM:10:18: warning: the reader ignores \"7\" behind the seven figures of the parameter "
      "line [ignored-text]\n"
      " 10 | 0 4 4 1 3 1254 0 7\n"
      "    |                  ^\n",
      printed(warned, quiet()));
  report_style errors_only = quiet();
  errors_only.errors_only = true;
  EXPECT_EQ("", printed(warned, errors_only));
}

// Bytes that are no text are shown as blanks, so that the caret stays under its character.
TEST(CheckReportText, KeepsTheCaretUnderItsColumn) {
  const file_report report = check_bytes(file_with({{10, "0\t4 4 1 3 1254 0 7"}}));
  EXPECT_EQ(
      "T.KEM:10:18: warning: the reader ignores \"7\" behind the seven figures of the parameter "
      "line [ignored-text]\n"
      " 10 | 0 4 4 1 3 1254 0 7\n"
      "    |                  ^\n",
      printed(report, quiet()));
}

// Control bytes of the file are shown as \xHH and count as the four columns they take, so the
// caret stays under its character; a UTF-8 character takes one column; the column given stays
// the file's byte column.
TEST(CheckReportText, EscapesControlBytesAndKeepsTheCaretUnderItsCharacter) {
  const file_report report = check_bytes(file_with({{10, "\x1b\xc3\xa9\x9b 4 4 1 3 1254 0"}}));
  EXPECT_EQ(
      "T.KEM:10:1: error: side A's parameter line: \"\\x1b\xc3\xa9\\x9b\" is not a number, "
      "where value 1 (processor model) is expected [not-a-number]\n"
      " 10 | \\x1b\xc3\xa9\\x9b 4 4 1 3 1254 0\n"
      "    | ^\n",
      printed(report, quiet()));
  const file_report later = check_bytes(file_with({{10, "0\v4\f4 1 3 1254 0 \x07 7"}}));
  EXPECT_EQ(
      "T.KEM:10:18: warning: the reader ignores \"\\x07 7\" behind the seven figures of the "
      "parameter line [ignored-text]\n"
      " 10 | 0\\x0b4\\x0c4 1 3 1254 0 \\x07 7\n"
      "    |                        ^\n",
      printed(later, quiet()));
}

TEST(CheckReportText, ColoursTheSeverityAndTheCaret) {
  report_style style = quiet();
  style.color = true;
  const std::string text = printed(check_bytes(file_with({{10, "0 4 4 1 3 1254 0 7"}})), style);
  EXPECT_EQ(0u, text.find("\033[1mT.KEM:10:18:\033[0m \033[1;35mwarning:\033[0m the reader"));
  EXPECT_NE(std::string::npos, text.find("\033[1;32m^\033[0m\n"));
}

TEST(CheckReportText, DescribesWhatTheFileHolds) {
  const std::string text = printed(check_bytes(file_of(valid_lines())), report_style{});
  const char* const expected[] = {
      "T.KEM: router description, KEM Version 1\n",
      "  firmware:           FLEXIBLE (flexible router)\n",
      "  sides:              two, A and B\n",
      "    transceiver:        Twisted Pair 78 (TW-A2) (id 1)\n",
      "    clock:              5 MHz (code 4)\n",
      "    medium:             twisted pair (code 1)\n",
      "  comment lines:      2\n",
  };
  for (const char* line : expected) EXPECT_NE(std::string::npos, text.find(line)) << line;
}

// A high byte that is no part of a UTF-8 character (a Latin-1 letter, a cut character) is shown
// as \xHH too, in the quotation and in the message; well-formed UTF-8 stays as it is.
TEST(CheckReportText, EscapesHighBytesThatAreNoCharacter) {
  const file_report report = check_bytes(file_with({{5, "FLEXIBLE caf\xe9 \xc3\xa9t\xc3"}}));
  EXPECT_EQ(
      "T.KEM:5:10: warning: the reader ignores \"caf\\xe9 \xc3\xa9t\\xc3\" behind the firmware "
      "word [ignored-text]\n"
      " 5 | FLEXIBLE caf\\xe9 \xc3\xa9t\\xc3\n"
      "   |          ^\n",
      printed(report, quiet()));
}
