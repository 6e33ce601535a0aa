/*
 * Holds the tables behind the transceiver, rate and clock menus, where position carries the
 * meaning. A row with a choice of rates points to a list whose first entry repeats the row's own
 * rate and id and whose end is a COMM_RATE_NONE entry. Only xcvr_data can be written, and
 * xcvr_restore_custom_row undoes changes to its custom row.
 */
#include "model/xcvr_catalogue.h"

#include <iterator>

// The ids follow no order, so they must be read from the entry: 39K has 5, 78K has 12.
const alt_struct rs485_rates[5] = {
    {COMM_RATE_39KB, 5},    {COMM_RATE_78KB, 12}, {COMM_RATE_625KB, 10},
    {COMM_RATE_1250KB, 11}, {COMM_RATE_NONE, -1},
};

const alt_struct lp_rates[3] = {
    {COMM_RATE_78KB, 4},
    {COMM_RATE_19KB, 6},
    {COMM_RATE_NONE, -1},
};

const alt_struct dc_rates[4] = {
    {COMM_RATE_1250KB, 29},
    {COMM_RATE_625KB, 28},
    {COMM_RATE_78KB, 27},
    {COMM_RATE_NONE, -1},
};

// Every rate in code order, all with the custom id.
const alt_struct custom_rates[13] = {
    {COMM_RATE_1250KB, CUSTOM_XCVR_ID},
    {COMM_RATE_625KB, CUSTOM_XCVR_ID},
    {COMM_RATE_312KB, CUSTOM_XCVR_ID},
    {COMM_RATE_156KB, CUSTOM_XCVR_ID},
    {COMM_RATE_78KB, CUSTOM_XCVR_ID},
    {COMM_RATE_39KB, CUSTOM_XCVR_ID},
    {COMM_RATE_19KB, CUSTOM_XCVR_ID},
    {COMM_RATE_9KB, CUSTOM_XCVR_ID},
    {COMM_RATE_4KB, CUSTOM_XCVR_ID},
    {COMM_RATE_2KB, CUSTOM_XCVR_ID},
    {COMM_RATE_1KB, CUSTOM_XCVR_ID},
    {COMM_RATE_610B, CUSTOM_XCVR_ID},
    {COMM_RATE_NONE, -1},
};

namespace {
// The custom row as the program starts, before the comm-mode question writes its medium.
constexpr xcvr_data_entry custom_row_at_start = {COMM_RATE_1250KB, custom_rates, CUSTOM_XCVR_ID,
                                                 USER_DIFFERENTIAL, 2};
}  // namespace

// Rows pair with xcvr_menu_texts by position, so a row added here needs its text at the same
// place. Custom must stay last, because the restore writes to row XCVR_COUNT - 1.
xcvr_data_entry xcvr_data[XCVR_COUNT] = {
    {COMM_RATE_1250KB, nullptr, 3, TWISTED_PAIR, 5},          // TW-A1
    {COMM_RATE_78KB, nullptr, 1, TWISTED_PAIR, 4},            // TW-A2
    {COMM_RATE_39KB, rs485_rates, 5, USER_SINGLE_ENDED, 4},   // TW-B1
    {COMM_RATE_4KB, nullptr, 7, RADIO_FREQUENCY, 4},          // RD-C1
    {COMM_RATE_625KB, nullptr, 9, USER_SPECIAL_PURPOSE, 4},   // PW-D1
    {COMM_RATE_156KB, nullptr, 16, USER_SPECIAL_PURPOSE, 2},  // PW-D2
    {COMM_RATE_156KB, nullptr, 17, USER_SPECIAL_PURPOSE, 2},  // PW-D3
    {COMM_RATE_625KB, nullptr, 18, USER_SPECIAL_PURPOSE, 4},  // PW-D4
    {COMM_RATE_78KB, lp_rates, 4, USER_SINGLE_ENDED, 4},      // LK-E1
    {COMM_RATE_1250KB, nullptr, 24, USER_SINGLE_ENDED, 5},    // OP-F1
    {COMM_RATE_1250KB, dc_rates, 29, DIRECT_CONNECT, 5},      // DX-G1
    custom_row_at_start,                                      // Custom
};

void xcvr_restore_custom_row() { xcvr_data[XCVR_COUNT - 1] = custom_row_at_start; }

const char* const xcvr_menu_texts[XCVR_COUNT] = {
    "Twisted Pair 1250 (TW-A1)",
    "Twisted Pair 78 (TW-A2)",
    "RS485 (TW-B1)",
    "Radio Freqency (RD-C1)",
    "US Power Line (PW-D1)",
    "European C-Band Power Line, CENELEC On (PW-D2)",
    "European C-Band Power Line, CENELEC Off (PW-D3)",
    "European A-Band Power Line (PW-D4)",
    "Link Power/Free Topology (LK-E1)",
    "Lumatek Fiber Optic (OP-F1)",
    "Direct Connect (DX-G1)",
    "Custom",
};

const char* const rate_names[COMM_RATE_COUNT] = {
    "1.25M", "625K", "312K", "156K", "78K", "39K", "19.5K", "9.8K", "4.9K", "2.4K", "1.2K", "610",
};

// For a row with min_clock 4 the last choice is 6 - 4 = 2, which leaves 10 MHz and 5 MHz.
const char* const clock_names[CLOCK_CHOICE_COUNT] = {
    "10 MHz", "5 MHz", "2.5 MHz", "1.25 MHz", "0.625 MHz",
};

static_assert(std::size(custom_rates) == COMM_RATE_COUNT + 1,
              "the custom transceiver offers every rate code");
