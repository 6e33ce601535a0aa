// The page's calls for its summary of the answers, beside the console program in the same
// module: what an answer means for its question is the questionnaire's own reading of it.

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <string>

#include "commands/questionnaire.h"

namespace {

using json = nlohmann::ordered_json;

// The whole number under key, or otherwise where there is none (no exceptions here: a
// value of another type must not end the module).
int number_at(const json& object, const char* key, int otherwise) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return otherwise;
  return found->get<int>();
}

}  // namespace

extern "C" {

// The value each answer gave its question, as the questionnaire takes an answer line: a JSON
// array of {"line", "current", "lowest", "highest"} (current: what the question's variable
// held, the value in brackets) gives a JSON array of the values, null where the question does
// not take the line.
EMSCRIPTEN_KEEPALIVE const char* kemforge_answer_values(const char* asked_json) {
  static std::string result;
  const json asked = json::parse(asked_json, nullptr, false);
  json values = json::array();
  if (asked.is_array()) {
    for (const json& a : asked) {
      if (!a.is_object() || !a.contains("line") || !a["line"].is_string()) {
        values.push_back(nullptr);
        continue;
      }
      const std::string line = a["line"].get<std::string>();
      const int lowest = number_at(a, "lowest", 0);
      const int highest = number_at(a, "highest", -1);
      int value = number_at(a, "current", lowest - 1);
      if (take_answer(line.c_str(), value, lowest, highest) == QUESTION_ENDS)
        values.push_back(value);
      else
        values.push_back(nullptr);
    }
  }
  result = values.dump(-1, ' ', false, json::error_handler_t::replace);
  return result.c_str();
}

}  // extern "C"
