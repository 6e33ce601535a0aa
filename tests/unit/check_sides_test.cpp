/*
 * Runs check_sides on reports of accepted files and compares the problems it leaves there, as
 * texts of line, column, code and message. Each case starts from the valid two-sided file, reads
 * it with read_only, which leaves the judging of the sides to the test, then calls check_sides and
 * looks at the whole problem list. One table changes the description in memory after the read, the
 * other changes the bytes before it, so the second also passes through the reader. A report is
 * read anew for each case, because check_sides writes its findings into the report it is given.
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
  // A refused file can end with an empty problem list too, so without this stop the test could
  // pass although nothing had been judged.
  ASSERT_TRUE(report.accepted);
  check_sides(report);
  // The streamed operand is evaluated only when the expectation fails, that is when the list has
  // an entry, so the index 0 is in range.
  EXPECT_TRUE(report.problems.empty()) << problem_texts(report)[0];
}

// The room judges the description in the report, and places each warning at the figure or
// identifier byte of the file that holds the field.
TEST(CheckSides, WarnsAtTheFieldCreateNeverWritesSo) {
  struct change {
    const char* why;
    // Applied to the parsed description, not to the file: the text and its line map stay those of
    // the valid file.
    std::function<void(kem_info&)> edit;
    std::string expected;
    // Compared with the problem's own side field, which the text in expected does not prove, since
    // there the side is only part of the message.
    char side;
  };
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
    // The place of a warning still comes from the unchanged file. Medium is the fourth figure of
    // "0 4 4 1 3 1254 0", so a wrong medium on side A is reported at 10:7, though the file itself
    // holds a valid 1 there.
    c.edit(report.info);
    check_sides(report);
    // The whole list is compared, so a second warning set off by the same edit fails the case as
    // well.
    EXPECT_EQ(std::vector<std::string>{c.expected}, problem_texts(report));
    // Guards the index in the next line. An ASSERT leaves the whole test function, so the cases
    // after this one would not run.
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(c.side, report.problems[0].side);
  }
}

// Side B of a one-sided file is never read, so it is never judged.
TEST(CheckSides, LooksAtSideBOnlyWhenTheFileHasIt) {
  file_report report = read_only(file_of(valid_lines()));
  // With this flag set, clock code 9 on side B gives the unknown-code warning at 11:3, as the
  // first case of the test above shows; clearing it is what must silence the check.
  report.info.side_b_defined = 0;
  report.info.side_info[1].clock_rate = 9;
  check_sides(report);
  EXPECT_TRUE(report.problems.empty()) << problem_texts(report)[0];
}

// One case a channel rule, in the order the rules run: each file changes the valid one so that
// this rule is the one that speaks, at the figure or identifier byte it names.
TEST(CheckSides, EachChannelRuleWarnsAtItsField) {
  struct edit {
    const char* why;
    std::string bytes;
    // In the order the rules report, not by column: with every code unknown, the bit rate at
    // column 5 comes before the clock at column 3.
    std::vector<std::string> expected;
  };
  // A one-sided file of a platform whose identifier names no transceiver: rate and medium do.
  const auto router_a = [](const std::string& parameters) {
    std::vector<std::string> lines = valid_lines();
    // Cuts off the comment lines and keeps the fixed ones, which must number at least eleven for
    // the indices below to be valid.
    lines.resize(KEM_FIXED_LINES);
    lines[5] = "52:4F:55:54:45:52:5F:41";
    lines[6] = lines[8] = lines[10] = "*";
    lines[9] = parameters;
    return file_of(lines);
  };
  // Identifier bytes count from 0 and take three columns each, so byte n starts at column 3n + 1:
  // byte 5 at 16, byte 6 at 19, byte 7 at 22. They are hexadecimal, while messages give the
  // transceiver id in decimal: 63 is id 99.
  const edit cases[] = {
      {"a bit-rate code outside the menu",
       file_with({{10, "0 4 99 1 3 1254 0"}}),
       {"10:5 warning [unknown-code] side A: bit-rate code 99 is none of the codes 0 to 11"}},
      {"a clock code outside the menu",
       file_with({{10, "0 0 4 1 3 1254 0"}}),
       {"10:3 warning [unknown-code] side A: clock code 0 is none of the codes 1 to 5"}},
      {"a medium code outside the menu",
       file_with({{10, "0 4 4 99 3 1254 0"}}),
       {"10:7 warning [unknown-code] side A: medium code 99 is none of the codes 0 to 6"}},
      {"every code unknown: each is said, and nothing that follows from them",
       file_with({{11, "0 9 99 99 3 1254 0"}}),
       {"11:5 warning [unknown-code] side B: bit-rate code 99 is none of the codes 0 to 11",
        "11:3 warning [unknown-code] side B: clock code 9 is none of the codes 1 to 5",
        "11:8 warning [unknown-code] side B: medium code 99 is none of the codes 0 to 6"}},
      {"the channel CREATE writes on a platform without transceiver ids",
       router_a("0 5 1 6 3 1254 6938"),
       {}},
      {"a rate no transceiver runs on this medium",
       router_a("0 5 1 1 3 1254 6938"),
       {"10:5 warning [no-such-channel] side A: no transceiver of the catalogue runs at 625K on "
        "the medium twisted pair"}},
      {"a clock never written with this rate and medium",
       router_a("0 1 1 6 3 1254 6938"),
       {"10:3 warning [clock-not-offered] side A: the clock 0.625 MHz is not offered at 625K on "
        "the medium user special purpose (10 MHz, 5 MHz, 2.5 MHz or 1.25 MHz are)"}},
      {"a transceiver id in no row of the catalogue",
       file_with({{6, "80:00:01:01:01:01:63:01"}}),
       {"6:19 warning [unknown-transceiver] side A: transceiver id 99 (identifier byte 6) is in "
        "no row or rate list of the catalogue"}},
      {"a rate the transceiver does not offer",
       file_with({{10, "0 4 5 1 3 1254 0"}}),
       {"10:5 warning [rate-not-offered] side A: the bit rate 39K is not one that transceiver id "
        "1 (Twisted Pair 78 (TW-A2)) offers (78K)"}},
      {"a clock the transceiver does not allow",
       file_with({{10, "0 3 4 1 3 1254 0"}}),
       {"10:3 warning [clock-not-offered] side A: the clock 2.5 MHz is outside what transceiver "
        "id 1 (Twisted Pair 78 (TW-A2)) allows at 78K (10 MHz or 5 MHz)"}},
      {"the medium of another transceiver",
       file_with({{10, "0 4 4 0 3 1254 0"}}),
       {"10:7 warning [wrong-medium] side A: the medium direct connect is not that of transceiver "
        "id 1 "
        "(Twisted Pair 78 (TW-A2)), which runs on twisted pair: set the medium code (figure 4) "
        "to 1"}},
      {"a firmware byte of the other kind",
       file_with({{6, "80:00:01:01:01:21:01:01"}}),
       {"6:16 warning [firmware-byte] side A: identifier byte 5 (firmware kind) is 21, which "
        "disagrees with the firmware line's FLEXIBLE: set identifier byte 5 to 01"}},
      {"a model byte of the other clock",
       file_with({{6, "80:00:01:01:01:01:01:21"}}),
       {"6:22 warning [model-byte] side A: the model byte 21 (identifier byte 7, clock bit 1) "
        "disagrees with the clock 5 MHz: set identifier byte 7 to 01"}},
      {"the clock, the medium and the firmware byte all wrong: each is said; the model byte is not "
       "judged against a clock the transceiver never runs at",
       file_with({{6, "80:00:01:01:01:21:01:21"}, {10, "0 3 4 0 3 1254 0"}}),
       {"10:3 warning [clock-not-offered] side A: the clock 2.5 MHz is outside what transceiver "
        "id 1 (Twisted Pair 78 (TW-A2)) allows at 78K (10 MHz or 5 MHz)",
        "10:7 warning [wrong-medium] side A: the medium direct connect is not that of transceiver "
        "id 1 (Twisted Pair 78 (TW-A2)), which runs on twisted pair: set the medium code (figure "
        "4) to 1",
        "6:16 warning [firmware-byte] side A: identifier byte 5 (firmware kind) is 21, which "
        "disagrees with the firmware line's FLEXIBLE: set identifier byte 5 to 01"}},
      {"fields CREATE writes, never together",
       file_with({{6, "80:00:01:01:01:01:1E:01"}}),
       {"6:19 warning [never-written] side A: this transceiver, bit rate, clock and medium "
        "together are never written by the questionnaire"}},
  };
  for (const edit& c : cases) {
    SCOPED_TRACE(c.why);
    file_report report = read_only(c.bytes);
    // Codes outside the menus do not make the reader refuse a file; they are left to check_sides.
    // A refusal here means the case broke the form of a line instead.
    ASSERT_TRUE(report.accepted);
    check_sides(report);
    EXPECT_EQ(c.expected, problem_texts(report));
  }
}
