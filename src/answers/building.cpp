// Each router's description is handed to the answers of one description as the document holds
// its text, so that what is judged of it is what it says; its file is then written by CREATE
// itself on those answers (questionnaire_run.h), never by a writer of its own.

#include "answers/building.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>

#include "answers/description_answers.h"
#include "answers/json_limits.h"
#include "commands/questionnaire_run.h"

namespace {

using json = nlohmann::json;

size_t skip_blanks(const std::string& text, size_t at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
    ++at;
  return at;
}

// Where the value that begins at text[at] ends: behind its closing bracket or quote, or at the
// next comma or bracket for a number or a literal. The text is JSON (parsed before).
size_t value_end(const std::string& text, size_t at) {
  int depth = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      for (++at; at < text.size() && text[at] != '"'; ++at)
        if (text[at] == '\\') ++at;
      if (depth == 0) return at + 1;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return at;
      if (--depth == 0) return at + 1;
    } else if (depth == 0 && c == ',') {
      return at;
    }
  }
  return at;
}

// The text of each element of the document's array, as it stands; the whole text for an object.
std::vector<std::string> element_texts(const std::string& text, bool is_array) {
  if (!is_array) return {text};
  std::vector<std::string> elements;
  size_t at = skip_blanks(text, 0);
  if (text.compare(at, 3, "\xEF\xBB\xBF") == 0) at = skip_blanks(text, at + 3);
  at = skip_blanks(text, at + 1);  // behind the '['
  while (at < text.size() && text[at] != ']') {
    const size_t end = value_end(text, at);
    if (end == at) break;  // no value here: not reached for JSON the parser took
    elements.push_back(text.substr(at, end - at));
    at = skip_blanks(text, end);
    if (at < text.size() && text[at] == ',') at = skip_blanks(text, at + 1);
  }
  return elements;
}

// The first line of what kemforge said refusing the argument: its reason.
std::string refusal_of(const std::string& said) {
  if (said.compare(0, 6, "Usage:") == 0)
    return "kemforge takes it as a request for its usage, not as a name";
  return said.substr(0, said.find('\n'));
}

// The message of the first of an object's problems, as --json gives them, or empty.
std::string first_problem(const json& entry) {
  const auto problems = entry.find("problems");
  if (problems == entry.end() || !problems->is_array() || problems->empty()) return "";
  const json& first = problems->front();
  const auto message = first.is_object() ? first.find("message") : first.end();
  return message != first.end() && message->is_string() ? message->get<std::string>() : "";
}

// One router of the document: its answers (into plan) or every reason it cannot be made, and
// the name of its file, noted in by_name.
building_router plan_router(const json& entry, const std::string& text, size_t k, std::string& plan,
                            std::map<std::string, std::vector<size_t>>& by_name) {
  building_router router = {k, "", "", false, {}};
  const description_answers answers = answers_for_description(text);
  // The object --json gives a file it could not read lacks the fields of a router: that is
  // said first, with the file's own first problem, before the fields that stand in the way.
  if (!answers.found && entry.is_object() && entry.contains("status") &&
      entry.at("status") == "error") {
    const std::string problem = first_problem(entry);
    router.reasons.push_back("status: error: kemcheck could not read the file it describes" +
                             (problem.empty() ? "" : " (" + problem + ")"));
  }
  if (answers.found)
    plan = answers.answers;
  else
    router.reasons.insert(router.reasons.end(), answers.reasons.begin(), answers.reasons.end());
  if (!entry.is_object() || !entry.contains("file") || !entry.at("file").is_string() ||
      entry.at("file").get<std::string>().empty()) {
    router.reasons.push_back("file: the name of the file to make is not given");
  } else {
    router.file = entry.at("file").get<std::string>();
    std::string refusal;
    if (router.file.find('\0') != std::string::npos)
      router.reasons.push_back("file: a name cannot hold a NUL character");
    else if (!output_argument_taken(router.file.c_str(), router.name, refusal))
      router.reasons.push_back("file: " + refusal_of(refusal));
    else
      by_name[router.name].push_back(router.index);
  }
  return router;
}

// Two routers of one name would write one file, the second over the first.
void refuse_shared_names(building_result& result,
                         const std::map<std::string, std::vector<size_t>>& by_name) {
  for (const auto& same : by_name)
    if (same.second.size() > 1)
      for (const size_t k : same.second)
        for (const size_t other : same.second)
          if (other != k)
            result.routers[k].reasons.push_back(
                "file: " + same.first + " is also the file of router " + std::to_string(other + 1) +
                " (\"" + result.routers[other].file + "\")");
}

// Each router that can be made, made by kemforge's own CREATE from its answers.
void write_routers(building_result& result, const std::vector<std::string>& plans) {
  for (size_t k = 0; k < result.routers.size(); ++k) {
    building_router& router = result.routers[k];
    if (!router.reasons.empty()) continue;
    const created_file made = create_from_answers(router.file.c_str(), plans[k]);
    router.made = made.sts == 0;
    if (!router.made) {
      // kemforge's last error, the writer's or the questionnaire's, as one line.
      const size_t error = made.said.rfind("Error");
      std::string said = made.said.substr(error == std::string::npos ? 0 : error);
      while (!said.empty() && said.back() == '\n') said.pop_back();
      std::replace(said.begin(), said.end(), '\n', ' ');
      router.reasons.push_back(said);
    }
  }
}

}  // namespace

bool building_result::complete() const {
  return reasons.empty() && std::all_of(routers.begin(), routers.end(),
                                        [](const building_router& r) { return r.made; });
}

building_result make_building(const std::string& document, bool all_or_none) {
  building_result result;
  if (!json_depth_within(document)) {
    result.reasons.push_back("not a building: " + json_too_deep());
    return result;
  }
  json parsed;
  try {
    parsed = json::parse(document);
  } catch (const json::exception& error) {
    result.reasons.push_back(std::string("not JSON: ") + error.what());
    return result;
  }
  if (!parsed.is_array() && !parsed.is_object()) {
    result.reasons.push_back("not a building: an array of descriptions, or one description");
    return result;
  }
  std::vector<std::string> texts = element_texts(document, parsed.is_array());
  if (parsed.is_array() && texts.size() != parsed.size()) {
    // Not reached for JSON the parser took; the parser's own texts then stand in.
    texts.clear();
    std::transform(parsed.begin(), parsed.end(), std::back_inserter(texts),
                   [](const json& entry) { return entry.dump(); });
  }
  std::vector<std::string> plans(texts.size());  // each router's answers
  std::map<std::string, std::vector<size_t>> by_name;
  for (size_t k = 0; k < texts.size(); ++k)
    result.routers.push_back(
        plan_router(parsed.is_array() ? parsed[k] : parsed, texts[k], k, plans[k], by_name));
  refuse_shared_names(result, by_name);
  bool all_can = true;
  for (const building_router& router : result.routers) all_can = all_can && router.reasons.empty();
  if (all_or_none && !all_can) return result;
  write_routers(result, plans);
  return result;
}
