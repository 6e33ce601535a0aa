/*
 * Holds the transceiver tables to values written out here. A rate menu is a list ended by
 * COMM_RATE_NONE, and the menu and id tests both walk it to that end. Row numbers in the menus and
 * traces count from 1, indexes into xcvr_data from 0.
 */
#include <gtest/gtest.h>

#include <set>

#include "model/xcvr_catalogue.h"

// A row with a rate menu carries its first option as its own setting, so option 1 is the row.
TEST(XcvrCatalogue, RowsWithRateMenusStartWithTheirOwnSetting) {
  for (const xcvr_data_entry& row : xcvr_data) {
    if (row.alt_rates == nullptr) continue;
    EXPECT_EQ(row.rate, row.alt_rates[0].rate);
    EXPECT_EQ(row.id, row.alt_rates[0].id);
  }
}

TEST(XcvrCatalogue, RateMenusHaveTheirOptionsInOrder) {
  struct menu {
    int row;
    std::vector<std::pair<int, int>> options;  // {rate code, id}
  };
  const menu menus[] = {
      {3, {{5, 5}, {4, 12}, {1, 10}, {0, 11}}},
      {9, {{4, 4}, {6, 6}}},
      {11, {{0, 29}, {1, 28}, {4, 27}}},
      {12,
       {{0, 30},
        {1, 30},
        {2, 30},
        {3, 30},
        {4, 30},
        {5, 30},
        {6, 30},
        {7, 30},
        {8, 30},
        {9, 30},
        {10, 30},
        {11, 30}}},
  };
  for (const menu& m : menus) {
    SCOPED_TRACE(m.row);
    const alt_struct* list = xcvr_data[m.row - 1].alt_rates;
    ASSERT_NE(nullptr, list);
    size_t n = 0;
    for (; list[n].rate != COMM_RATE_NONE; ++n) {
      // Stops a list longer than expected before options[n] is read past its end; a shorter one
      // fails the size check after the loop.
      ASSERT_LT(n, m.options.size());
      EXPECT_EQ(m.options[n].first, list[n].rate);
      EXPECT_EQ(m.options[n].second, list[n].id);
    }
    EXPECT_EQ(m.options.size(), n);
    EXPECT_EQ(-1, list[n].id);
  }
}

// Every transceiver at every rate has an id of its own; only the custom one shares id 30.
TEST(XcvrCatalogue, IdsNameOneTransceiverAtOneRate) {
  std::set<int> seen;
  for (int row = 0; row < XCVR_COUNT; ++row) {
    const xcvr_data_entry& entry = xcvr_data[row];
    std::vector<int> ids;
    if (entry.alt_rates == nullptr) {
      ids.push_back(entry.id);
    } else {
      // The row's own id is not added as well: option 1 repeats it, and insert would report it as
      // used twice.
      for (const alt_struct* o = entry.alt_rates; o->rate != COMM_RATE_NONE; ++o)
        ids.push_back(o->id);
    }
    for (int id : ids) {
      // The last row gives 30 at each rate, so its ids stay out of seen.
      if (row == XCVR_COUNT - 1) {
        EXPECT_EQ(CUSTOM_XCVR_ID, id);
        continue;
      }
      EXPECT_NE(CUSTOM_XCVR_ID, id);
      EXPECT_TRUE(seen.insert(id).second) << "id " << id << " used twice";
    }
  }
  // Nine of these come from the menus of rows 3, 9 and 11 (4 + 2 + 3), the other eight from rows
  // without a menu.
  EXPECT_EQ((std::set<int>{1, 3, 4, 5, 6, 7, 9, 10, 11, 12, 16, 17, 18, 24, 27, 28, 29}), seen);
}

TEST(XcvrCatalogue, ClockLimitsAndMediaFollowTheTransceivers) {
  // Entries left out would be zero, so a new row needs its value in both arrays.
  const int min_clocks[XCVR_COUNT] = {5, 4, 4, 4, 4, 2, 2, 4, 4, 5, 5, 2};
  const int media[XCVR_COUNT] = {1, 1, 4, 3, 6, 6, 6, 6, 4, 4, 0, 5};
  for (int row = 0; row < XCVR_COUNT; ++row) {
    SCOPED_TRACE(row + 1);
    EXPECT_EQ(min_clocks[row], xcvr_data[row].min_clock);
    EXPECT_EQ(media[row], xcvr_data[row].medium);
  }
  EXPECT_STREQ("610", rate_names[COMM_RATE_610B]);
  EXPECT_STREQ("1.25 MHz", clock_names[3]);
}
