/*
 * Tests check_sides, which adds warnings to a report after the file has been read. A test takes a
 * clean report from read_only, alters the decoded fields in report.info where it needs to, runs
 * the check and compares the problems it added. The file's bytes stay as they were, so the
 * expected places are those of the unaltered lines.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "check/side_check.h"
#include "check_support.h"
#include "model/xcvr_catalogue.h"

// A file CREATE writes gives no warning.
TEST(CheckSides, FindsNothingInAFileTheQuestionnaireWrites) {
  file_report report = read_only(file_of(valid_lines()));
  ASSERT_TRUE(report.accepted);
  check_sides(report);
  // The text behind << is evaluated only when the expectation fails, that is when a problem
  // exists, so index 0 is within the vector.
  EXPECT_TRUE(report.problems.empty()) << problem_texts(report)[0];
}

// The room judges the description in the report, and places each warning at the figure or
// identifier byte of the file that holds the field.
TEST(CheckSides, WarnsAtTheFieldCreateNeverWritesSo) {
  struct change {
    const char* why;
    std::function<void(kem_info&)> edit;
    std::string expected;
    char side;
  };
  // The column is that of the figure in the line as read: in "0 4 4 1 3 1254 0" the clock code is
  // the second figure, at column 3, and the medium the fourth, at column 7. The identifier is
  // eight raw bytes without a terminating zero, hence memcpy with a length of 8.
  const change cases[] = {
      {"a clock code outside the menu", [](kem_info& info) { info.side_info[1].clock_rate = 9; },
       "11:3 warning [unknown-code] side B: clock code 9 is none of the codes 1 to 5", 'B'},
      {"a processor model of the user's own",
       [](kem_info& info) { info.side_info[0].tavic_model = 3; },
       "10:1 warning [processor-model] side A: processor model 3: the questionnaire always "
       "writes 0",
       'A'},
      {"the medium of another transceiver",
       [](kem_info& info) { info.side_info[0].medium = RADIO_FREQUENCY; },
       "10:7 warning [wrong-medium] side A: the medium radio frequency is not that of "
       "transceiver id 1 (Twisted Pair 78 (TW-A2)), which runs on twisted pair: set the medium "
       "code (figure 4) to 1",
       'A'},
      {"an identifier of another platform",
       [](kem_info& info) { memcpy(info.side_info[1].progid, "ROUTER_B", 8); },
       "7:1 warning [other-platform] side B: the identifier 52:4F:55:54:45:52:5F:42 is one of a "
       "Protodeck router, version 3.00 or earlier, but side A's identifier makes this a file of "
       "the Quorix router module or CRM-7 router core module (a file does not tell them apart); "
       "the questionnaire gives both sides an identifier of the same platform",
       'B'},
  };
  for (const change& c : cases) {
    SCOPED_TRACE(c.why);
    file_report report = read_only(file_of(valid_lines()));
    c.edit(report.info);
    check_sides(report);
    // Comparing the whole vector also shows that one edit gives exactly one warning.
    EXPECT_EQ(std::vector<std::string>{c.expected}, problem_texts(report));
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(c.side, report.problems[0].side);
  }
}

// Side B of a one-sided file is never read, so it is never judged.
TEST(CheckSides, LooksAtSideBOnlyWhenTheFileHasIt) {
  file_report report = read_only(file_of(valid_lines()));
  report.info.side_b_defined = 0;
  // The same code 9 gives a warning in the cases above, where side B is defined; here
  // side_b_defined alone keeps it silent.
  report.info.side_info[1].clock_rate = 9;
  check_sides(report);
  EXPECT_TRUE(report.problems.empty()) << problem_texts(report)[0];
}
