/*
 * Builds a question piece by piece, then shows it on the console and reports it to the one
 * observer currently installed, if there is one. The observer hears of a question or an
 * announcement before the console gets its text. It is kept as a bare pointer shared by all calls
 * here, so it must live as long as it is installed.
 */
#include "commands/question.h"

#include <cstring>

#include "platform/console.h"

namespace {
const question_observer* current_observer = nullptr;
}  // namespace

question new_question(question_kind kind, char side, int value, int lowest, int highest) {
  question q = {};
  q.kind = kind;
  q.side = side;
  q.default_value = value;
  // A value outside the range is stored but not offered: 0 with a range of 1 to 4 leaves
  // has_default false.
  q.has_default = value >= lowest && value <= highest;
  q.lowest = lowest;
  q.highest = highest;
  return q;
}

void question_print(question& q, const char* text) {
  const size_t length = strlen(text);
  // A piece that does not fit is dropped whole; the strict comparison leaves a zero byte at the
  // end.
  if (length < sizeof q.text - q.text_length) {
    memcpy(q.text + q.text_length, text, length);
    q.text_length += length;
  }
}

void question_add_choice(question& q, int number, const char* text) {
  if (q.choice_count < QUESTION_MOST_CHOICES) q.choices[q.choice_count++] = {number, text};
}

void pose(const question& q) {
  if (current_observer != nullptr && current_observer->asked != nullptr)
    current_observer->asked(current_observer->context, q);
  console_write(q.text, q.text_length);
  console_flush();
}

void reject_answer(const question& q) {
  if (current_observer != nullptr && current_observer->rejected != nullptr)
    current_observer->rejected(current_observer->context, q);
}

void announce(const char* text) {
  if (current_observer != nullptr && current_observer->told != nullptr)
    current_observer->told(current_observer->context, text);
  console_print(text);
}

const question_observer* observe_questions(const question_observer* observer) {
  const question_observer* previous = current_observer;
  current_observer = observer;
  return previous;
}

questionnaire_session::questionnaire_session(const console_source& source, const console_sink& sink,
                                             const question_observer* observer)
    : console(source, sink), previous_observer(observe_questions(observer)) {}

// Sessions must end in the reverse order of their start, or an outdated observer is put back.
questionnaire_session::~questionnaire_session() { observe_questions(previous_observer); }
