// A dry run of an answers file: kemforge's questionnaire and comment entry read it, nothing is
// written, and each line is told what it met.
#pragma once

#include <string>
#include <vector>

// What the lines met, worst first.
enum replay_verdict {
  REPLAY_EXACT = 0,     // kemforge reads exactly these lines, each where it was meant
  REPLAY_UNEVEN = 1,    // lines left unread or missing, or the questionnaire refuses them
  REPLAY_DOUBTFUL = 2,  // read exactly, but some answers were rejected or held no number, or
                        // a line looks like one too many (see slips)
};

// What one line met (line from 1), or what the questionnaire showed without asking (line 0).
struct replay_line {
  int line;
  std::string text;
};

struct replay_result {
  replay_verdict verdict;
  std::vector<replay_line> lines;  // in the order of the run
  // The lines kemforge reads without a word that look like a line too many: an empty line that
  // takes a question's default where the next line would answer it and the answers read
  // exactly without it, or a comment line that is only a number. A file means them as they
  // stand with a line "#meant" and their numbers behind the empty line that ends the comments,
  // where kemforge never reads; those are not listed.
  std::vector<int> slips;
};

// Plays bytes (an answers file) through CREATE's questions and its comment entry, as kemforge
// reads its standard input. The console is a session of its own: nothing is printed.
replay_result replay_answers(const std::string& bytes);

// The line that says the slips of answers (ending with the empty line that ends the comments)
// are meant, "#meant" and their lines' numbers, to be put behind them; empty when they have
// none. For answers made to give a description, whose every line is where it is meant.
std::string meant_marker(const std::string& answers);
