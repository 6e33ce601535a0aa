#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "model/code_names.h"
#include "model/xcvr_catalogue.h"

// The clock a file's code names is the one the clock menu shows for the choice that writes it.
TEST(CodeNames, NameEachClockCodeAsItsMenuChoice) {
  for (int choice = 1; choice <= CLOCK_CHOICE_COUNT; ++choice)
    EXPECT_STREQ(clock_names[choice - 1], clock_name(clock_code_of_choice(choice)));
  EXPECT_STREQ("10 MHz", clock_name(5));
  EXPECT_STREQ("0.625 MHz", clock_name(1));
  for (int code : {0, 6, -1}) EXPECT_EQ(nullptr, clock_name(code)) << code;
}

// Every transceiver, rate and medium the catalogue can write has a name; codes beyond have none.
TEST(CodeNames, NameEverythingTheCatalogueWrites) {
  for (const xcvr_data_entry& row : xcvr_data) {
    EXPECT_NE(nullptr, medium_name(row.medium));
    EXPECT_NE(nullptr, transceiver_name(row.id));
    for (const alt_struct* o = row.alt_rates; o != nullptr && o->rate != COMM_RATE_NONE; ++o) {
      EXPECT_NE(nullptr, bit_rate_name(o->rate));
      EXPECT_STREQ(transceiver_name(row.id), transceiver_name(o->id)) << "id " << o->id;
    }
  }
  EXPECT_EQ(nullptr, bit_rate_name(COMM_RATE_COUNT));
  EXPECT_EQ(nullptr, medium_name(USER_SPECIAL_PURPOSE + 1));
  EXPECT_EQ(nullptr, medium_token(-1));
  EXPECT_EQ(nullptr, transceiver_name(99));
}

// Scripts compare the tokens: each is distinct, of lower-case letters, digits and hyphens.
TEST(CodeNames, GiveTokensScriptsCanCompare) {
  std::set<std::string> tokens;
  auto check = [&tokens](const char* token, bool shared = false) {
    ASSERT_NE(nullptr, token);
    for (const char* c = token; *c != '\0'; ++c)
      EXPECT_TRUE(islower(static_cast<unsigned char>(*c)) || isdigit(*c) || *c == '-') << token;
    EXPECT_TRUE(tokens.insert(token).second || shared) << token << " twice";
  };
  for (int medium = DIRECT_CONNECT; medium <= USER_SPECIAL_PURPOSE; ++medium)
    check(medium_token(medium));
  check(platform_token(RTR_HW_MODULE));
  check(platform_token(RTR_HW_STICK), true);  // a file does not tell them apart
  check(platform_token(RTR_HW_PD300));
  check(platform_token(RTR_HW_PD301));
  check(firmware_token(REPEATER));
  check(firmware_token(FLEXIBLE));
  EXPECT_STREQ(platform_name(RTR_HW_MODULE), platform_name(RTR_HW_STICK));
}

// The firmware line holds FLEXIBLE for any kind but REPEATER, as the writer writes it.
TEST(CodeNames, GiveTheFirmwareWordTheWriterWrites) {
  EXPECT_STREQ("REPEATER", firmware_word(REPEATER));
  EXPECT_STREQ("FLEXIBLE", firmware_word(FLEXIBLE));
  EXPECT_STREQ("FLEXIBLE", firmware_word(static_cast<router_fw_type>(7)));
}

TEST(CodeNames, GiveTheFiguresInTheOrderOfTheParameterLine) {
  kem_side_info side = {};
  side.tavic_model = 1;
  side.clock_rate = 2;
  side.bit_rate = 3;
  side.medium = 4;
  side.system_rev = 5;
  side.internal_ram = 6;
  side.external_ram = -7;
  int figures[PARAMETER_FIGURES];
  parameter_figures(side, figures);
  const int expected[PARAMETER_FIGURES] = {1, 2, 3, 4, 5, 6, -7};
  for (int k = 0; k < PARAMETER_FIGURES; ++k) EXPECT_EQ(expected[k], figures[k]) << k;
  EXPECT_STREQ("clock code", parameter_names[1]);
  EXPECT_STREQ("external memory", parameter_names[PARAMETER_FIGURES - 1]);
}
