// The questions of the questionnaire as data: what each asks, the choices it offers, its
// default and the answers it accepts. The console prints a question's text exactly as it
// stands; a form (the page) lays out the same question from its fields. The questionnaire
// poses every question, and tells every fixed outcome, through here.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/console.h"

// What a question is about: the same kind at each asking, whatever its text.
enum question_kind {
  ASK_PLATFORM,
  ASK_FIRMWARE_KIND,
  ASK_FIRMWARE_VERSION,
  ASK_SIDES,
  ASK_TRANSCEIVER,
  ASK_COMM_MODE,
  ASK_BIT_RATE,
  ASK_CLOCK,
};

constexpr int QUESTION_MOST_CHOICES = 16;
constexpr size_t QUESTION_TEXT_SIZE = 1024;

struct question_choice {
  int number;        // the answer that picks it
  const char* text;  // its name as the console lists it, a literal of the program
};

struct question {
  question_kind kind;
  char side;  // 'A' or 'B' for a side's question, else 0
  // Exactly what the console prints, up to where the answer is typed.
  char text[QUESTION_TEXT_SIZE];
  size_t text_length;
  question_choice choices[QUESTION_MOST_CHOICES];  // the numbered choices; none for a number
  int choice_count;
  bool has_default;   // an empty answer (or the end of the input) takes default_value
  int default_value;  // also what the brackets show
  int lowest;         // the answers accepted: lowest..highest
  int highest;
};

// A question of the given kind, with no text or choices yet, whose variable holds value now:
// the brackets show it, and an empty answer keeps it when it is in lowest..highest.
question new_question(question_kind kind, char side, int value, int lowest, int highest);

// Adds text formatted as printf does to what the console prints for the question. The patterns
// are the program's own literals, far shorter than the text's room; a piece that would not fit
// is left out whole.
void question_print(question& q, const char* text);

template <typename... Args>
void question_print(question& q, const char* format, Args... args) {
  const size_t room = sizeof q.text - q.text_length;
  const int added = snprintf(q.text + q.text_length, room, format, args...);
  if (added > 0 && static_cast<size_t>(added) < room) q.text_length += static_cast<size_t>(added);
}

void question_add_choice(question& q, int number, const char* text);

// Prints the question's text (and flushes it) as the console shows it, after telling the
// observer, if any.
void pose(const question& q);

// Tells the observer, if any, that q's answer was rejected: q is asked again, as the next pose
// shows. Prints nothing (the console shows a rejection only by asking again).
void reject_answer(const question& q);

// Prints what the questionnaire shows without asking (a fixed bit rate or clock, a warning,
// the closing error), after telling the observer.
void announce(const char* text);

// The same, formatted as printf does from one of the program's own patterns.
template <typename... Args>
void announce(const char* format, Args... args) {
  char text[QUESTION_TEXT_SIZE];
  snprintf(text, sizeof text, format, args...);
  announce(static_cast<const char*>(text));
}

// Someone who follows the questionnaire as it runs (the page): the one way to learn what is
// asked. asked and told come before the console output they describe; rejected comes once for
// each answer a question rejects, after the read of that answer and before the question is
// posed again. Null members are skipped.
struct question_observer {
  void (*asked)(void* context, const question& q);
  void (*told)(void* context, const char* text);
  void (*rejected)(void* context, const question& q);
  void* context;
};

// Sets the observer (null for none, the default) and returns the one it replaces.
const question_observer* observe_questions(const question_observer* observer);

// One run of the questionnaire as a face holds it: the console it reads and writes (a session
// over the face's source and sink) and who follows its questions (null for no one). The one
// thing a face that runs the questionnaire on answers of its own installs: constructing it
// installs both for its lifetime, and its end puts back what was in place before, however the
// run ends, so that runs nest. Without one, the console is standard input and output and no
// one follows.
struct questionnaire_session {
  questionnaire_session(const console_source& source, const console_sink& sink,
                        const question_observer* observer = nullptr);
  ~questionnaire_session();
  questionnaire_session(const questionnaire_session&) = delete;
  questionnaire_session& operator=(const questionnaire_session&) = delete;

  console_session console;  // what the run has read, as the console counts it
  const question_observer* previous_observer;
};
