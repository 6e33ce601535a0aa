// The transceivers a router side can carry: bit rate or rate choices, transceiver id, medium
// and slowest clock, with the display names of rates and clocks.
#pragma once

#include <cstdint>

// Bit-rate code: 1,250 kbit/s divided by 2 to the power of the code.
enum comm_rate : int16_t {
  COMM_RATE_NONE = -1,  // ends an alternative list
  COMM_RATE_1250KB = 0,
  COMM_RATE_625KB = 1,
  COMM_RATE_312KB = 2,
  COMM_RATE_156KB = 3,
  COMM_RATE_78KB = 4,
  COMM_RATE_39KB = 5,
  COMM_RATE_19KB = 6,
  COMM_RATE_9KB = 7,
  COMM_RATE_4KB = 8,
  COMM_RATE_2KB = 9,
  COMM_RATE_1KB = 10,
  COMM_RATE_610B = 11,
};
constexpr int COMM_RATE_COUNT = 12;

enum medium_type : int16_t {
  DIRECT_CONNECT = 0,
  TWISTED_PAIR = 1,
  POWER_LINE = 2,  // no catalogue row carries it
  RADIO_FREQUENCY = 3,
  USER_SINGLE_ENDED = 4,
  USER_DIFFERENTIAL = 5,
  USER_SPECIAL_PURPOSE = 6,
};

// The id of the custom transceiver, at every rate.
constexpr int16_t CUSTOM_XCVR_ID = 30;

// One selectable rate of a transceiver.
struct alt_struct {
  comm_rate rate;  // COMM_RATE_NONE in the end row
  int16_t id;      // transceiver id at this rate; -1 in the end row
};

struct xcvr_data_entry {
  comm_rate rate;               // the rate of option 1 when there is an alternative list
  const alt_struct* alt_rates;  // rate menu, ended by a COMM_RATE_NONE row; null: fixed rate
  int16_t id;                   // transceiver id at the row's own rate
  medium_type medium;
  int16_t min_clock;  // lowest clock code allowed: the clock menu offers choices up to
                      // clock_choice_of_code(min_clock)
};

// Menu number k selects row k - 1. Only the custom row's medium is ever written: the custom
// comm-mode question stores its answer there for the rest of the run.
constexpr int XCVR_COUNT = 12;
extern xcvr_data_entry xcvr_data[XCVR_COUNT];

// Puts the custom row back as the program starts, for a tool that runs the questionnaire more
// than once in one process.
void xcvr_restore_custom_row();

// Menu texts of the transceiver menu, in catalogue order.
extern const char* const xcvr_menu_texts[XCVR_COUNT];

extern const alt_struct rs485_rates[5];
extern const alt_struct lp_rates[3];
extern const alt_struct dc_rates[4];
extern const alt_struct custom_rates[13];

extern const char* const rate_names[COMM_RATE_COUNT];  // indexed by bit-rate code

// Clock menu choice k (from 1) is clock_names[k - 1]. The file holds a clock code instead:
// code 5 is choice 1, 10 MHz, and each lower code halves the clock, down to code 1, 0.625 MHz.
constexpr int CLOCK_CHOICE_COUNT = 5;
extern const char* const clock_names[CLOCK_CHOICE_COUNT];
constexpr int clock_code_of_choice(int choice) { return 6 - choice; }
constexpr int clock_choice_of_code(int code) { return 6 - code; }
