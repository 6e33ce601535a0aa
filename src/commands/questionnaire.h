// The CREATE questionnaire: platform questions, then the channel questions of each side.
#pragma once

#include "model/kem_info.h"

// Result of get_new_kem_info when standard input ended where a question cannot end.
constexpr int QUESTIONNAIRE_INPUT_ENDED = 1;

// Asks every question and fills new_kem, which fill_kem_defaults has prepared. Returns 0 when
// the description is accepted, -1 when the router core module's clock rule rejects it (both
// sides are filled all the same), or QUESTIONNAIRE_INPUT_ENDED after printing
// "\nError: unexpected end of input\n" (or the console's refusal of UTF-16 input).
int get_new_kem_info(kem_info& new_kem);

// ---- shared by the two phases of the questionnaire ----

// What an answer means for its question.
enum question_step {
  QUESTION_ENDS,     // the variable holds a value in range
  QUESTION_REPEATS,  // ask again from the question's restart point
  QUESTION_STOPS,    // input has ended and the value is out of range: the question cannot end
};

// Reads one answer line into inbuf and takes its first number into value as "%d" does. No
// number leaves value as it was; a number beyond 16 bits is rejected and leaves value too.
// Then tests value against lowest..highest.
question_step answer_question(char* inbuf, int& value, int lowest, int highest);

// What an answer line read gives its question, as answer_question takes it: the line's first
// number into value (none leaves value as it was), then the test against lowest..highest.
question_step take_answer(const char* line, int& value, int lowest, int highest);

// Prints the end-of-input error (or the console's refusal of UTF-16 input) and returns
// QUESTIONNAIRE_INPUT_ENDED.
int stop_at_end_of_input();

struct platform_answers {
  router_hw_type hw_type;
  router_fw_type firmware_type;
  int firmware_version;  // 3 or greater
  int num_sides;         // 1 or 2
};

// The channel questions of every defined side, the program identifiers and the final clock
// check. Returns as get_new_kem_info does.
int get_new_kem_sides(kem_info& new_kem, const platform_answers& answers, char* inbuf);
