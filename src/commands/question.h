// The questions of the questionnaire as data: what each asks, the choices it offers, its
// default and the answers it accepts. The console prints a question's text exactly as it
// stands; a form (the page) lays out the same question from its fields. The questionnaire
// poses every question, and tells every fixed outcome, through here.
#pragma once

#include <cstddef>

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

// A question of the given kind with no text, choices or default yet.
question new_question(question_kind kind, char side, int lowest, int highest);

// Adds printf-formatted text to what the console prints for the question.
void question_print(question& q, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void question_add_choice(question& q, int number, const char* text);

// Prints the question's text (and flushes it) as the console shows it, after telling the
// observer, if any.
void pose(const question& q);

// Prints what the questionnaire shows without asking (a fixed bit rate or clock, a warning,
// the closing error), formatted as printf does, after telling the observer.
void announce(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Someone who follows the questionnaire as it runs (the page). Both calls come before the
// console output they describe; null members are skipped.
struct question_observer {
  void (*asked)(void* context, const question& q);
  void (*told)(void* context, const char* text);
  void* context;
};

// Sets the observer (null for none, the default).
void observe_questions(const question_observer* observer);
