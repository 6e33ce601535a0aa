/*
 * Checks the problem made from a refused description file: its place, code, words, side and fix.
 * Most tests build the bytes with file_with or file_of, let read_only turn them into a report
 * without problems, and push what refusal_problem or line_problem makes of that report, so that
 * problem_texts gives just the texts under test. refusal_problem works from the refusal the report
 * already holds, while line_problem is handed a failure and the line to place it at, and so also
 * works on a file that was accepted. Columns count from 1, and column 0 stands for the line as a
 * whole.
 */
#include <gtest/gtest.h>

#include <string>

#include "check/verdict.h"
#include "check_support.h"

// The refusal stands at the line and column where the reader stopped, says which side's line it
// is, and quotes what stopped it.
TEST(CheckVerdict, PlacesTheRefusalWhereTheReaderStopped) {
  struct refusal {
    const char* why;
    std::string bytes;
    std::string expected;
    // 'A' or 'B' where the refused line belongs to one side, and 0 where it belongs to neither, as
    // with an empty file or a bad header.
    char side;
  };
  // The column is that of the first byte that does not fit. In "0 5 0 1 3 12O4 0" the reader takes
  // 12 as value 6 and stops at the letter O in column 13, so "O4" stands where value 7 is due. The
  // header case has 6 + 100 + 2 bytes before the key, which puts it at column 109, beyond the 99
  // bytes of the first piece. The Ctrl-Z stands behind seven one-digit values and their six
  // blanks, at column 14.
  const refusal cases[] = {
      {"an empty file", "",
       "1:0 error [line-missing] the file ends where the header line (line 1) is expected", 0},
      {"a letter in a figure", file_with({{11, "0 5 0 1 3 12O4 0"}}),
       "11:13 error [not-a-number] side B's parameter line: \"O4\" is not a number, where value 7 "
       "(external memory) is expected",
       'B'},
      {"a figure missing", file_with({{10, "0 4 4"}}),
       "10:0 error [too-few-values] side A's parameter line holds 3 values where 7 are expected "
       "(the medium code, or a figure before it, is missing)",
       'A'},
      {"a buffer value beyond 16 bits", file_with({{8, "2 0 0 0 65536 3 8 3 0 2 3 11 11 9 9"}}),
       "8:9 error [value-out-of-range] value 5 of side A's buffer line, 65536, is outside "
       "-32768..65535",
       'A'},
      {"the key behind the first piece of the header",
       file_with({{1, "File: " + std::string(100, 'x') + ", KEM Version 1"}}),
       "1:109 error [no-kem-version] the header line holds \"KEM Version\" at column 109, but not "
       "within its first 99 bytes, which are all the reader takes of a line in one piece",
       0},
      {"a Ctrl-Z byte in a buffer line", file_with({{9, "2 0 0 0 0 3 8\x1a 3 0 2 3 11 11 9 9 "}}),
       "9:0 error [too-few-values] side B's buffer line holds 7 values where 15 are expected (a "
       "Ctrl-Z byte at column 14 ends the file there for the reader)",
       'B'},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.why);
    file_report report = read_only(c.bytes);
    // Stops the whole test, not just this case: without a refusal in the report, the words that
    // refusal_problem makes would mean nothing.
    ASSERT_FALSE(report.accepted);
    report.problems.push_back(refusal_problem(report));
    // Compares whole lists, so a second problem in the report would fail the case as well as a
    // wrong text.
    EXPECT_EQ(std::vector<std::string>{c.expected}, problem_texts(report));
    EXPECT_EQ(c.side, report.problems[0].side);
  }
}

// The recovery asks for any line of the file read as any fixed line: the message names the fixed
// line, the place is the line asked about.
TEST(CheckVerdict, ReadsAnyLineAsTheFixedLineItIsAskedAbout) {
  file_report report = read_only(file_of(valid_lines()));
  report.problems.push_back(line_problem(report, {KEM_READ_TOO_FEW_VALUES, 8, 7}, 10));
  report.problems.push_back(line_problem(report, {KEM_READ_PROGID, 7, 0}, 12));
  report.problems.push_back(line_problem(report, {KEM_READ_LINE_MISSING, 11, 0}, 14));
  EXPECT_EQ((std::vector<std::string>{
                "10:0 error [too-few-values] side A's buffer line holds 7 values where 15 are "
                "expected",
                "12:1 error [identifier-form] side B's identifier line is neither a * nor eight "
                "hexadecimal bytes joined by ':', such as 80:00:01:01:01:01:01:01: it reads "
                "\"\"first comment\": byte 0 begins with '\"', which is no hexadecimal digit "
                "(0-9, A-F)",
                "14:0 error [line-missing] the file ends where side B's parameter line (line 11) "
                "is expected",
            }),
            problem_texts(report));
  // The side comes from the fixed line asked about, 7, since the comment line at 12 belongs to no
  // side.
  EXPECT_EQ('B', report.problems[1].side);
}

// After a line the reader takes as two, its count and the file's differ: the message says so.
TEST(CheckVerdict, SaysWhichLineTheReaderTookForWhichAfterALongLine) {
  file_report report = read_only(file_with({{2, std::string(150, 'n')}}));
  report.problems.push_back(refusal_problem(report));
  EXPECT_EQ((std::vector<std::string>{
                "4:1 error [firmware-word] the firmware line begins with neither FLEXIBLE nor "
                "REPEATER: it reads \"\" (the reader takes line 4 for the firmware line, line 5, "
                "since line 2 is longer than 98 bytes and counts as two)"}),
            problem_texts(report));
  // Numbers up to KEM_FIXED_LINES have names of their own; the first number beyond gets the name
  // for comment lines.
  EXPECT_STREQ("the firmware line", line_name(5));
  EXPECT_STREQ("a comment line", line_name(KEM_FIXED_LINES + 1));
}

// One case a reader failure, and each turn its words take: the NUL byte or Ctrl-Z that is the
// real cause, where it is one, and the fix the words carry.
TEST(CheckVerdict, WordsEachReaderFailure) {
  struct refusal {
    const char* why;
    std::string bytes;
    std::string expected;
    std::string fix;  // what the fix says, where the problem has one
  };
  const std::string valid = file_of(valid_lines());
  // A NUL byte is added as std::string(1, '\0') because a string made from a plain literal would
  // end at it. Where the NUL is the cause, the problem takes the code nul-byte and the column of
  // that byte, as at column 6 behind "0 4 4". The limits differ by line: a parameter may reach
  // 32767, a buffer value 65535.
  const refusal cases[] = {
      {"the file ends before the last fixed line", valid.substr(0, valid.find("0 5 0 1")),
       "11:0 error [line-missing] the file ends where side B's parameter line (line 11) is "
       "expected",
       ""},
      {"a Ctrl-Z before the last fixed line", valid.substr(0, valid.find("0 5 0 1")) + "\x1a",
       "11:1 error [ctrl-z] a Ctrl-Z byte here ends the file for the reader, which reads nothing "
       "after it: side B's parameter line (line 11) is missing",
       ""},
      {"no key in the header", file_with({{1, "File: T.KEM"}}),
       "1:0 error [no-kem-version] the header line does not hold \"KEM Version\" (letter case "
       "counts)",
       ""},
      {"a NUL byte before the key",
       file_with({{1, "File:" + std::string(1, '\0') + " KEM Version 1"}}),
       "1:6 error [nul-byte] the header line holds \"KEM Version\" at column 8, but a NUL byte at "
       "column 6 before it ends the line for the reader",
       ""},
      {"no number behind the key", file_with({{1, "File: T.KEM, KEM Version"}}),
       "1:0 error [no-version-number] the header line has no number behind \"KEM Version\"", ""},
      {"a NUL byte where the number begins",
       file_with({{1, "File: T.KEM, KEM Version " + std::string(1, '\0') + "1"}}),
       "1:26 error [nul-byte] the header line has no number behind \"KEM Version\": a NUL byte at "
       "column 26 ends the line for the reader",
       ""},
      {"a firmware word cut short", file_with({{5, "FLEX"}}),
       "5:1 error [firmware-word] the firmware line begins with neither FLEXIBLE nor REPEATER: it "
       "reads \"FLEX\"",
       ""},
      {"the firmware word behind a blank", file_with({{5, " REPEATER"}}),
       "5:1 error [firmware-word] the firmware line begins with neither FLEXIBLE nor REPEATER: it "
       "reads \" REPEATER\"",
       "write the firmware word REPEATER at the start of the line"},
      {"a NUL byte in the firmware word", file_with({{5, "FLEX" + std::string(1, '\0') + "IBLE"}}),
       "5:5 error [nul-byte] the firmware line: a NUL byte at column 5 ends the line for the "
       "reader before its firmware word, FLEXIBLE or REPEATER, is whole: it reads \"FLEX\"",
       ""},
      {"an identifier byte with 0x", file_with({{6, "80:00:01:01:01:0x01:01:01"}}),
       "6:16 error [identifier-form] side A's identifier line does not begin with eight "
       "hexadecimal bytes joined by ':', such as 80:00:01:01:01:01:01:01: it reads "
       "\"80:00:01:01:01:0x01:01:01\": byte 5 (\"0x01\"): a sign or 0x prefix is never part of a "
       "byte",
       "remove the 0x before identifier byte 5"},
      {"a NUL byte in a parameter line",
       file_with({{10, "0 4 4" + std::string(1, '\0') + " 1 3 1254 0"}}),
       "10:6 error [nul-byte] side A's parameter line: a NUL byte at column 6 ends the line for "
       "the reader after 3 values, where 7 are expected",
       ""},
      {"a parameter beyond 16 bits", file_with({{11, "0 5 0 1 3 99999 0"}}),
       "11:11 error [value-out-of-range] value 6 of side B's parameter line (internal memory), "
       "99999, is outside -32768..32767",
       ""},
      {"a sixteenth buffer value", file_with({{9, "2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 7"}}),
       "9:33 error [too-many-values] side B's buffer line holds more than 15 values: \"7\" is a "
       "sixteenth",
       ""},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.why);
    file_report report = read_only(c.bytes);
    ASSERT_FALSE(report.accepted);
    report.problems.push_back(refusal_problem(report));
    EXPECT_EQ(std::vector<std::string>{c.expected}, problem_texts(report));
    // A problem without a fix has an empty text here, so the cases with "" also prove that none is
    // offered.
    EXPECT_EQ(c.fix, report.problems[0].fix.what);
  }
}

// Failures no line of a file shows: the words are asked for all the same.
TEST(CheckVerdict, WordsTheFailuresOfNoLine) {
  file_report report = read_only(file_of(valid_lines()));
  report.problems.push_back(line_problem(report, {KEM_READ_NO_MEMORY, 12, 0}, 12));
  report.problems.push_back(line_problem(report, {KEM_READ_CANNOT_READ, 1, 0}, 1));
  EXPECT_EQ((std::vector<std::string>{"12:0 error [no-memory] no memory for this comment line",
                                      "1:0 error [refused] the file is refused"}),
            problem_texts(report));
}

// Where the reader stops taking the identifier, and why: one case a way the eight bytes go wrong.
// The message quotes the line, then says what is wrong at the column.
TEST(CheckVerdict, FindsTheIdentifierByteAtFault) {
  struct identifier {
    const char* why;
    std::string line;
    const char* place;  // "LINE:COLUMN severity [code]"
    std::string what;   // the end of the message: what is wrong there
    std::string fix;    // what the fix says, where the problem has one
  };
  // Bytes count from 0 and columns from 1, so with two digits a byte, byte k begins at column 3k +
  // 1: byte 3 at column 10. A fix is offered only where taking something out leaves a good byte:
  // "0x01" becomes 01, but "0x001" would still have three digits, and a sign leaves open what was
  // meant.
  const identifier cases[] = {
      {"a letter beyond F", "80:00:01:G1:01:01:01:01", "7:10 error [identifier-form]",
       "byte 3 begins with 'G', which is no hexadecimal digit (0-9, A-F)", ""},
      {"a byte missing", "80:00::01:01:01:01:01", "7:7 error [identifier-form]",
       "byte 2 is missing: a ':' stands there", ""},
      {"a sign", "80:00:01:-1:01:01:01:01", "7:10 error [identifier-form]",
       "byte 3 (\"-1\"): a sign or 0x prefix is never part of a byte", ""},
      {"0x before two digits", "80:00:0x01:01:01:01:01:01", "7:7 error [identifier-form]",
       "byte 2 (\"0x01\"): a sign or 0x prefix is never part of a byte",
       "remove the 0x before identifier byte 2"},
      {"0x before three digits: the digits are no byte either", "80:00:0x001:01:01:01:01:01",
       "7:7 error [identifier-form]",
       "byte 2 (\"0x001\"): a sign or 0x prefix is never part of a byte", ""},
      {"three digits", "80:00:001:01:01:01:01:01", "7:7 error [identifier-form]",
       "byte 2 (\"001\") has three digits or more, where a byte has one or two", ""},
      {"a blank before a ':'", "80:00  :01:01:01:01:01:01", "7:6 error [identifier-form]",
       "a blank before the ':' behind byte 1: the reader takes blanks before a byte only",
       "remove the blanks before the ':' behind identifier byte 1"},
      {"a blank behind a byte", "80:00 01:01:01:01:01:01", "7:6 error [identifier-form]",
       "a blank behind byte 1, where a ':' is expected", ""},
      {"another separator", "80:00;01:01:01:01:01:01", "7:6 error [identifier-form]",
       "\";\" behind byte 1, where a ':' is expected", ""},
      {"the line ends behind a byte", "80:00:01", "7:9 error [identifier-form]",
       "the line ends behind byte 2, where a ':' and byte 3 are expected", ""},
      {"the line ends where a byte is expected", "80:00:01:", "7:10 error [identifier-form]",
       "the line ends where byte 3 is expected", ""},
      {"a NUL byte behind a byte", "80:00" + std::string(1, '\0') + ":01:01:01:01:01:01",
       "7:6 error [nul-byte]",
       "a NUL byte at column 6 ends the line for the reader behind byte 1, where a ':' is "
       "expected",
       ""},
      {"a NUL byte where a byte is expected", "80:00:01:" + std::string(1, '\0') + "01:01:01:03:21",
       "7:10 error [nul-byte]",
       "a NUL byte at column 10 ends the line for the reader where byte 3 is expected", ""},
      {"the one-sided star behind a blank", " *", "7:2 error [identifier-form]",
       "the * of a one-sided file stands at the very start of the line, with no blank before it",
       ""},
  };
  for (const identifier& c : cases) {
    SCOPED_TRACE(c.why);
    file_report report = read_only(file_with({{7, c.line}}));
    ASSERT_FALSE(report.accepted);
    report.problems.push_back(refusal_problem(report));
    const std::string text = problem_texts(report)[0];
    // rfind with position 0 tries only the start of the text, so this asks whether the text begins
    // with the place and these words.
    EXPECT_EQ(0u, text.rfind(std::string(c.place) + " side B's identifier line is neither", 0))
        << text;
    // The text is compared at both ends only; the quoted line between them is left out. The ": "
    // in front makes sure that the expected words are the whole last part of the message, not the
    // tail of a longer one.
    const std::string end = ": " + c.what;
    // The sizes are compared first because the subtraction is unsigned: with a text shorter than
    // the expected end it would wrap to a huge position, and compare would throw.
    EXPECT_TRUE(text.size() > end.size() &&
                text.compare(text.size() - end.size(), end.size(), end) == 0)
        << text;
    EXPECT_EQ(c.fix, report.problems[0].fix.what);
  }
}
