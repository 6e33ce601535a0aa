// The answers that make CREATE write a description given as kemcheck's JSON gives one: a
// building's routers kept in one JSON file, each made by 'kemcheck --answers R.json | kemforge R'.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct description_answers {
  bool found;
  std::string answers;               // one a line, the comments last, then an empty line
  std::vector<std::string> reasons;  // when none were found: every reason, each with its field
};

// text holds one file's object of kemcheck's JSON, or a whole document of one file. A field left
// out takes what the questionnaire's defaults and rules give; names are not compared, tokens and
// values are, and a value or token the description's form does not know is refused. The answers
// are searched through the questionnaire itself (trials.h); of the ways that give the description,
// the one that leaves the most questions at their defaults wins. When none is found, or the
// description is not as its form says, reasons holds every reason at once, each beginning with
// the path of its field ("sides[0].bit_rate: ...").
description_answers answers_for_description(const std::string& text);

// The same for one file's object already read, such as one item of a document of several files
// (read with read_description_document, which finds the keys given twice that a value no longer
// shows). The reasons' paths are the object's own.
description_answers answers_for_description_object(const nlohmann::json& description);

// Reads text as JSON into document. False, with the reason, when it is not JSON or nests deeper
// than any description; true otherwise, with a reason for each key given twice in one object,
// by its path in the document ("[2].sides[0].clock"), since a reader keeps only one of them.
bool read_description_document(const std::string& text, nlohmann::json& document,
                               std::vector<std::string>& reasons);
