// The answers that make CREATE write a description given as kemcheck's JSON gives one: a
// building's routers kept in one JSON file, each made by 'kemcheck --answers R.json | kemforge R'.
#pragma once

#include <string>
#include <vector>

struct description_answers {
  bool found;
  std::string answers;               // one a line, the comments last, then an empty line
  std::vector<std::string> reasons;  // when none were found: field by field, why
};

// text holds one file's object of kemcheck's JSON, or a whole document of one file. A field left
// out takes what the questionnaire's defaults and rules give; names are not compared, tokens and
// values are. The answers are searched through the questionnaire itself (trials.h); of the ways
// that give the description, the one that leaves the most questions at their defaults wins.
description_answers answers_for_description(const std::string& text);
