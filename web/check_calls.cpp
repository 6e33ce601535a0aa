// The structured calls of the page into kemcheck, beside the program in the same module: what
// the page says of a file it opens is the library's, never worked out a second time in the
// page's script.

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <string>

#include "check/answers.h"
#include "check/file_check.h"

extern "C" {

// The answers that make CREATE write the file of this name and these bytes again, as JSON:
// "accepted", whether JOIN's reader takes the file at all; "found", whether answers recreate
// it; "answers", the lines to type (the comment lines last, then the empty line that ends
// them); "reasons", when none were found, the fields that stand in the way; "changed", with
// normalize, the lines kemforge writes in another form than the file holds them; "utf8",
// whether the answers are UTF-8 text.
EMSCRIPTEN_KEEPALIVE const char* kemcheck_answers(const char* name, const char* bytes, int length,
                                                  int normalize) {
  static std::string result;
  using json = nlohmann::ordered_json;
  const file_report report = check_text(name, std::string(bytes, static_cast<size_t>(length)));
  json answer = {{"accepted", report.accepted}};
  if (report.accepted) {
    const answers_result found = find_answers(report, normalize != 0);
    answer["found"] = found.found;
    answer["answers"] = found.answers;
    // The page types its answers as UTF-8 text: comment bytes that are not UTF-8 cannot be
    // typed there, and the page says so instead of saving other bytes.
    bool utf8 = true;
    try {
      static_cast<void>(json(found.answers).dump());
    } catch (const json::type_error&) {
      utf8 = false;
    }
    answer["utf8"] = utf8;
    answer["reasons"] = found.reasons;
    answer["changed"] = found.changed;
  }
  result = answer.dump(-1, ' ', false, json::error_handler_t::replace);
  return result.c_str();
}

}  // extern "C"
