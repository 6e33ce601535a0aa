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
    char side;
  };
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
    ASSERT_FALSE(report.accepted);
    report.problems.push_back(refusal_problem(report));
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
  EXPECT_STREQ("the firmware line", line_name(5));
  EXPECT_STREQ("a comment line", line_name(KEM_FIXED_LINES + 1));
}
