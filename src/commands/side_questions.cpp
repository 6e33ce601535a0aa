// The channel questions of each side (transceiver, custom comm mode, bit rate, clock), the
// side's program identifier, and the router core module's final clock check.

#include <cstdio>
#include <cstring>

#include "commands/question.h"
#include "commands/questionnaire.h"
#include "model/xcvr_catalogue.h"

namespace {

constexpr int RADIO_XCVR_TYPE = 4;  // RD-C1: its clock is fixed at 5 MHz on every platform

// Asks for the transceiver until the answer is a menu number. Returns it, or 0 when the
// input ended first.
int ask_transceiver(char letter, char* inbuf) {
  // 0 lies outside the menu, so an empty first answer is asked again, and 0 is free to mean that
  // input ended. The variable outlives each round: after a rejected 99, an empty line is rejected
  // as well.
  int xcvr_type = 0;
  for (;;) {
    question q = new_question(ASK_TRANSCEIVER, letter, xcvr_type, 1, XCVR_COUNT);
    question_print(q, "Transceiver type for side %c?\n", letter);
    for (int k = 1; k <= XCVR_COUNT; ++k) {
      question_add_choice(q, k, xcvr_menu_texts[k - 1]);
      question_print(q, "    %2d - %s%s\n", k, xcvr_menu_texts[k - 1], k < XCVR_COUNT ? "," : "");
    }
    question_print(q, "    :");
    pose(q);
    question_step step = answer_question(inbuf, xcvr_type, 1, XCVR_COUNT);
    if (step == QUESTION_ENDS) return xcvr_type;
    if (step == QUESTION_STOPS) return 0;
    reject_answer(q);
  }
}

// Asks the custom transceiver's comm mode and stores it as the custom row's medium. Returns
// 0, or 1 when the input ended first.
int ask_custom_comm_mode(xcvr_data_entry& custom_entry, char letter, char* inbuf) {
  for (;;) {
    // Starts at 0 in each round, so there is no default and input that ends here stops the
    // questionnaire.
    int medium = 0;
    question q = new_question(ASK_COMM_MODE, letter, medium, 1, 3);
    question_add_choice(q, 1, "Single-Ended");
    question_add_choice(q, 2, "Differential");
    question_add_choice(q, 3, "Special Purpose");
    question_print(q,
                   "What comm mode does the custom transceiver use?\n"
                   "     (1 - %s, 2 - %s, 3 - %s): ",
                   q.choices[0].text, q.choices[1].text, q.choices[2].text);
    pose(q);
    question_step step = answer_question(inbuf, medium, 1, 3);
    // Menu answers 1, 2 and 3 become medium values 4, 5 and 6. They go into the catalogue row
    // itself, where get_side reads the medium back, and stay there after this side is done.
    custom_entry.medium = static_cast<medium_type>(medium + 3);
    if (step == QUESTION_ENDS) return 0;
    if (step == QUESTION_STOPS) return 1;
    reject_answer(q);
  }
}

// Offers the rates of an alternative list and returns the chosen entry. An empty answer takes
// option 1, so the question always ends.
const alt_struct& ask_bit_rate(const alt_struct* alt_rates, char letter, char* inbuf) {
  for (;;) {
    int rate_count = 0;
    int rate = 1;
    // The list ends at COMM_RATE_NONE and needs at least one rate before it, or no answer could be
    // in range.
    for (const alt_struct* option = alt_rates; option->rate != COMM_RATE_NONE; ++option)
      ++rate_count;
    question q = new_question(ASK_BIT_RATE, letter, rate, 1, rate_count);
    question_print(q, "Bit rate for side %c?\n    (", letter);
    for (int k = 1; k <= rate_count; ++k) {
      question_add_choice(q, k, rate_names[alt_rates[k - 1].rate]);
      question_print(q, "%s%d - %s", k > 1 ? ", " : "", k, rate_names[alt_rates[k - 1].rate]);
    }
    question_print(q, ") [1]: ");
    pose(q);
    if (answer_question(inbuf, rate, 1, rate_count) == QUESTION_ENDS) return alt_rates[rate - 1];
    reject_answer(q);
  }
}

// Returns the clock choice: 1 for 10 MHz, 2 for 5 MHz, and so on down the clock names.
int ask_clock(const platform_answers& answers, int xcvr_type, int bit_rate, int xcvr_id,
              const xcvr_data_entry& entry, char letter, char* inbuf) {
  for (;;) {
    // The module runs at choice 2 (5 MHz) except at COMM_RATE_1250KB, where it gets choice 1 (10
    // MHz). RADIO_XCVR_TYPE is a menu number, so it is compared with xcvr_type and not with
    // xcvr_id.
    int clock_rate = (answers.hw_type == RTR_HW_MODULE && bit_rate != COMM_RATE_1250KB) ||
                             xcvr_type == RADIO_XCVR_TYPE
                         ? 2
                         : 1;
    // The module is never asked. On other platforms a custom transceiver is always asked, whatever
    // its rate; the rest are asked only when the rate is neither COMM_RATE_1250KB nor at or beyond
    // COMM_RATE_4KB in the enumeration.
    bool fixed =
        answers.hw_type == RTR_HW_MODULE ||
        (xcvr_id != CUSTOM_XCVR_ID && (bit_rate == COMM_RATE_1250KB || bit_rate >= COMM_RATE_4KB));
    if (fixed) {
      announce("Clock speed for side %c is %s\n", letter, clock_rate == 1 ? "10MHz" : "5MHz");
      return clock_rate;
    }
    int clock_count = 0;
    int last_choice = clock_choice_of_code(entry.min_clock);
    // Offers the choices from 1 down to the row's slowest clock, with at least one and at most
    // CLOCK_CHOICE_COUNT: a last_choice of 3 gives three, and 0 still gives one.
    do ++clock_count;
    while (clock_count < last_choice && clock_count < CLOCK_CHOICE_COUNT);
    question q = new_question(ASK_CLOCK, letter, clock_rate, 1, clock_count);
    question_print(q, "Clock speed for side %c?\n    (", letter);
    for (int k = 1; k <= clock_count; ++k) {
      question_add_choice(q, k, clock_names[k - 1]);
      question_print(q, "%d - %s", k, clock_names[k - 1]);
      if (k < last_choice) question_print(q, ", ");
    }
    question_print(q, ") [1]: ");
    pose(q);
    if (answer_question(inbuf, clock_rate, 1, clock_count) == QUESTION_ENDS) return clock_rate;
    reject_answer(q);
  }
}

// Needs side.clock_rate and side.internal_ram already set, so get_side calls it last. The
// Protodeck platforms get a fixed text identifier and the external RAM that brings the total to
// 8192: 2048 internal leaves 6144. The others get only bytes 5 to 7 written here and keep the
// earlier bytes as they were.
void build_progid(kem_side_info& side, const platform_answers& answers, int side_index,
                  int xcvr_type, int xcvr_id) {
  switch (answers.hw_type) {
    case RTR_HW_PD301:
      memcpy(side.progid, pd_rtr_progid301, sizeof side.progid);
      side.external_ram = static_cast<int16_t>(8192 - side.internal_ram);
      break;
    case RTR_HW_PD300:
      // Seven characters without the terminating null; the side letter takes the eighth place.
      memcpy(side.progid, "ROUTER_", 7);
      side.progid[7] = side_index == 0 ? 'A' : 'B';
      side.external_ram = static_cast<int16_t>(8192 - side.internal_ram);
      break;
    default: {
      progid_model model;
      model.version = 1;
      model.memory = 0;
      // On RTR_HW_STICK the clock bit is 1 for every transceiver but the radio one, even at clock
      // code 4. Elsewhere, and for the radio, code 4 gives 0 and other codes give 1.
      if (answers.hw_type == RTR_HW_STICK && xcvr_type != RADIO_XCVR_TYPE)
        model.clock = 1;
      else
        model.clock = side.clock_rate == 4 ? 0 : 1;
      side.progid[5] = static_cast<uint8_t>(answers.firmware_type - 1);
      side.progid[6] = static_cast<uint8_t>(xcvr_id);
      side.progid[7] = progid_model_byte(model);
      break;
    }
  }
}

// Asks the questions of one side and fills it. Returns 0, or QUESTIONNAIRE_INPUT_ENDED.
int get_side(kem_info& new_kem, const platform_answers& answers, int side_index, char* inbuf) {
  const char letter = side_index == 0 ? 'A' : 'B';
  kem_side_info& side = new_kem.side_info[side_index];

  int xcvr_type = ask_transceiver(letter, inbuf);
  if (xcvr_type == 0) return stop_at_end_of_input();
  // A reference, not a copy: the medium that ask_custom_comm_mode stores in the row must be
  // visible in the rate line and in side.medium below.
  xcvr_data_entry& entry = xcvr_data[xcvr_type - 1];
  int bit_rate = entry.rate;
  int xcvr_id = entry.id;

  if (xcvr_id == CUSTOM_XCVR_ID && ask_custom_comm_mode(entry, letter, inbuf) != 0)
    return stop_at_end_of_input();

  if (entry.alt_rates == nullptr) {
    announce("%s rate for side %c is %s\n",
             entry.medium == USER_SPECIAL_PURPOSE ? "Comm port" : "Bit", letter,
             rate_names[entry.rate]);
  } else {
    // The chosen rate brings its own transceiver id, which replaces the row's in the clock
    // question and the identifier.
    const alt_struct& chosen = ask_bit_rate(entry.alt_rates, letter, inbuf);
    bit_rate = chosen.rate;
    xcvr_id = chosen.id;
  }

  int clock_choice = ask_clock(answers, xcvr_type, bit_rate, xcvr_id, entry, letter, inbuf);

  side.bit_rate = static_cast<int16_t>(bit_rate);
  side.medium = entry.medium;
  side.system_rev = static_cast<int16_t>(answers.firmware_version);
  side.clock_rate = static_cast<int16_t>(clock_code_of_choice(clock_choice));

  // Code 5 is the 10 MHz clock, as the final check's message shows. On RTR_HW_STICK, any other
  // clock with a transceiver that is neither radio nor custom turns the id into the custom one.
  // This must come before build_progid, which writes the id into byte 6; the medium and bit rate
  // already stored stay as they are.
  if (answers.hw_type == RTR_HW_STICK && xcvr_type != RADIO_XCVR_TYPE && side.clock_rate != 5 &&
      xcvr_id != CUSTOM_XCVR_ID) {
    announce(
        "\nWarning:\nThis clock rate is non-standard for the selected transceiver type.\n"
        "The transceiver type will be changed to Custom.\n\n");
    xcvr_id = CUSTOM_XCVR_ID;
  }

  build_progid(side, answers, side_index, xcvr_type, xcvr_id);
  return 0;
}

}  // namespace

// Side A is completed before side B is asked. The clock rule is tested only once both are filled,
// as it needs both clocks: one side at code 5 is enough, and a one-sided description is not
// tested. A rejection returns -1 but leaves the filled sides in new_kem.
int get_new_kem_sides(kem_info& new_kem, const platform_answers& answers, char* inbuf) {
  for (int side_index = 0; side_index < answers.num_sides; ++side_index)
    if (get_side(new_kem, answers, side_index, inbuf) != 0) return QUESTIONNAIRE_INPUT_ENDED;

  int sts = 0;
  if (answers.num_sides == 2 && answers.hw_type == RTR_HW_STICK &&
      new_kem.side_info[0].clock_rate != 5 && new_kem.side_info[1].clock_rate != 5) {
    announce("Error: CRM-7 routers must have at least one side with\na clock rate of 10 MHz.\n");
    sts = -1;
  }
  return sts;
}
