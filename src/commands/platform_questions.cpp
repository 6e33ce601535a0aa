// The platform questions of the questionnaire (hardware, firmware kind and version, number of
// sides) and the question convention that every question follows.

#include "commands/question.h"
#include "commands/questionnaire.h"
#include "platform/console.h"
#include "platform/number_scan.h"
#include "platform/text_stream.h"

// Reads one line, then decides in a fixed order. Refused UTF-16 input is tested first, so it stops
// even a question whose default would do. At the end of input the value held now counts as the
// answer: 3 for the firmware version ends the question, while a 2 left by a rejected answer stops
// it.
question_step answer_question(char* inbuf, int& value, int lowest, int highest) {
  bool continued = false;
  int length = console_read_line(inbuf, TEXT_LINE_SIZE, continued);
  const bool in_range = value >= lowest && value <= highest;
  if (length == CONSOLE_INPUT_UTF16) return QUESTION_STOPS;
  if (length < 0) return in_range ? QUESTION_ENDS : QUESTION_STOPS;
  return take_answer(inbuf, value, lowest, highest);
}

// A number that fits 16 bits is stored before the range test, so a rejected one stays in value: 7
// for a 1..4 question leaves 7, and an empty line is then rejected too unless the caller resets
// its variable. 40000 repeats the question without touching value, even when value was acceptable.
question_step take_answer(const char* line, int& value, int lowest, int highest) {
  long long number = 0;
  if (scan_decimal(line, number) != nullptr) {
    if (number < -32768 || number > 32767) return QUESTION_REPEATS;
    value = static_cast<int>(number);
  }
  return value >= lowest && value <= highest ? QUESTION_ENDS : QUESTION_REPEATS;
}

int stop_at_end_of_input() {
  console_print(console_input_is_utf16() ? CONSOLE_UTF16_ERROR
                                         : "\nError: unexpected end of input\n");
  return QUESTIONNAIRE_INPUT_ENDED;
}

namespace {

// Asks a one-line question that shows the current value in brackets, until the answer is in
// lowest..highest. A rejected number stays in value and so in the brackets. Returns 0, or 1
// when the input ended first.
int ask_with_default(question_kind kind, const char* prompt, int& value, int lowest, int highest,
                     char* inbuf) {
  // The question is built anew each round because its text and its default both depend on value.
  // After a rejected 2 for the firmware version the prompt shows [2] and has no default.
  for (;;) {
    question q = new_question(kind, 0, value, lowest, highest);
    question_print(q, "%s[%d]: ", prompt, value);
    pose(q);
    question_step step = answer_question(inbuf, value, lowest, highest);
    if (step == QUESTION_ENDS) return 0;
    if (step == QUESTION_STOPS) return 1;
    reject_answer(q);
  }
}

// Indexed by platform number less one, so the order must follow router_hw_type from RTR_HW_MODULE
// to RTR_HW_PD301.
const char* const platform_choices[] = {
    "Quorix Router Module",
    "CRM-7 Router Core Module",
    "Protodeck 3.00 or prevous Router",
    "Protodeck 3.01 or later Router",
};

}  // namespace

// Each answer is stored as soon as its question ends, so a run that stops early leaves new_kem
// partly filled. The firmware version has no field set here: it travels in platform_answers to
// get_new_kem_sides, which stores it in each defined side.
int get_new_kem_info(kem_info& new_kem) {
  char inbuf[TEXT_LINE_SIZE];
  question_step step;

  int hw_type = RTR_HW_STICK;
  do {
    question q = new_question(ASK_PLATFORM, 0, hw_type, RTR_HW_MODULE, RTR_HW_PD301);
    question_print(q, "What is the router hardware platform?\n");
    for (int k = RTR_HW_MODULE; k <= RTR_HW_PD301; ++k) {
      question_add_choice(q, k, platform_choices[k - 1]);
      question_print(q, "   %d - %s\n", k, platform_choices[k - 1]);
    }
    question_print(q, "[%d]: ", hw_type);
    pose(q);
    step = answer_question(inbuf, hw_type, RTR_HW_MODULE, RTR_HW_PD301);
    if (step == QUESTION_STOPS) return stop_at_end_of_input();
    if (step == QUESTION_REPEATS) reject_answer(q);
  } while (step != QUESTION_ENDS);
  new_kem.hw_type = static_cast<router_hw_type>(hw_type);

  // Platforms other than the router module are not asked and keep FLEXIBLE.
  int firmware_type = FLEXIBLE;
  if (hw_type == RTR_HW_MODULE) {
    do {
      // Reset at every asking, unlike hw_type above: after a rejected 9, an empty line takes
      // FLEXIBLE.
      firmware_type = FLEXIBLE;
      question q = new_question(ASK_FIRMWARE_KIND, 0, firmware_type, REPEATER, FLEXIBLE);
      question_add_choice(q, REPEATER, "Repeater Only");
      question_add_choice(q, FLEXIBLE, "Flexible Router");
      // The choices must be added before this call, which takes their names from q.choices.
      question_print(q,
                     "What type of firmware is used? (%d - %s,\n"
                     "                                %d - %s) [%d]: ",
                     REPEATER, q.choices[0].text, FLEXIBLE, q.choices[1].text, firmware_type);
      pose(q);
      step = answer_question(inbuf, firmware_type, REPEATER, FLEXIBLE);
      if (step == QUESTION_STOPS) return stop_at_end_of_input();
      if (step == QUESTION_REPEATS) reject_answer(q);
    } while (step != QUESTION_ENDS);
  }
  new_kem.firmware_type = static_cast<router_fw_type>(firmware_type);

  int firmware_version = 3;
  // The upper limit keeps the version within the int16_t that get_side casts it to.
  if (ask_with_default(ASK_FIRMWARE_VERSION, "What is the router firmware version? (3 or greater) ",
                       firmware_version, 3, 32767, inbuf) != 0)
    return stop_at_end_of_input();

  int num_sides = 2;
  if (ask_with_default(ASK_SIDES, "Are you defining one or two sides? ", num_sides, 1, 2, inbuf) !=
      0)
    return stop_at_end_of_input();
  new_kem.side_b_defined = num_sides == 2 ? 1 : 0;

  const platform_answers answers = {new_kem.hw_type, new_kem.firmware_type, firmware_version,
                                    num_sides};
  return get_new_kem_sides(new_kem, answers, inbuf);
}
