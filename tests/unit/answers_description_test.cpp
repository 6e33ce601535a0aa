// The answers for a description in kemcheck's JSON, at their interface: descriptions as a user
// writes them and the answers kemforge must be given, kemcheck's own JSON of a file taken back to
// answers that write that file again, and descriptions that no answers give; a description read
// as one item of a document of several files, with the keys given twice found by their paths.

#include "answers/description_answers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check_support.h"
#include "commands/questionnaire_run.h"
#include "report/report_json.h"
#include "test_support.h"

namespace {

struct description_case {
  const char* description;
  const char* answers;
};

// Of the ways that give a description, the one that leaves the most questions at their
// defaults: the platform (2, the core module), the firmware revision (3) and the number of sides
// are typed, each side's menus, then the comments and the empty line that ends them.
const description_case FOUND[] = {
    {R"({"sides": [{"transceiver": {"token": "tw-a1"}}]})", "2\n3\n1\n1\n\n"},
    {R"({"sides": [{"transceiver": {"token": "tw-a1"}}], "comments": ["first", "second"]})",
     "2\n3\n1\n1\nfirst\nsecond\n\n"},
    {R"({"platform": {"token": "protodeck-300"}, "sides": [{"transceiver": {"token": "tw-a1"}}]})",
     "3\n3\n1\n1\n\n"},
    {R"({"platform": {"token": "protodeck-301"}, "sides": [{"transceiver": {"token": "tw-a1"}}]})",
     "4\n3\n1\n1\n\n"},
    {R"({"firmware": {"token": "repeater"}, "sides": [{"transceiver": {"token": "tw-a1"}}]})",
     "1\n1\n3\n1\n1\n\n"},
    {R"({"sides": [{"transceiver": {"token": "tw-b1"}, "bit_rate": {"value": 5}}]})",
     "2\n3\n1\n3\n1\n1\n\n"},
    {R"({"sides": [{"transceiver": {"token": "tw-a1"}}, {"transceiver": {"token": "tw-b1"}}],
         "comments": ["Backbone to lab"]})",
     "2\n3\n2\n1\n3\n1\n1\nBackbone to lab\n\n"},
    // A whole document of one file, as kemcheck --json prints it.
    {R"([{"sides": [{"transceiver": {"token": "tw-a1"}}]}])", "2\n3\n1\n1\n\n"},
};

// Descriptions that no answers give, and the field the first reason names.
struct refused_case {
  const char* description;
  const char* first_reason_begins;
};

const refused_case REFUSED[] = {
    {R"([{}, {}])", "the document holds 2 files"},
    {R"({"files": []})", "files: "},
    {R"({"sides": []})", "sides: "},
    {R"({"sides": [{"transceiver": {"token": "tw-a1"}, "colour": "red"}]})", "sides[0].colour: "},
    {R"({"sides": [{"transceiver": {"token": "tw-a1"}, "clock": {"value": 1}}]})",
     "sides[0].clock: "},
    {R"({"platform": {"token": "protodeck-302"}, "sides": [{"transceiver": 1}]})",
     "platform.token: "},
    {R"({"sides": [{"transceiver": {"token": "tw-a1"}}], "comments": ["fine", ""]})",
     "comments[1]: "},
};

// kemcheck's JSON Lines object of a file.
std::string json_of(const std::string& bytes) {
  testing::internal::CaptureStdout();
  print_json_report(check_bytes(bytes), true, false, true);
  return testing::internal::GetCapturedStdout();
}

// A file's lines from line 4 on: what the answers decide (line 3 holds the time of the run).
std::string from_line_4(const std::string& bytes) {
  size_t at = 0;
  for (int line = 1; line < 4 && at != std::string::npos; ++line) {
    at = bytes.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? "" : bytes.substr(at);
}

// The file kemforge writes for the answers, without comment lines.
std::string written_for(const std::string& answers) {
  const questionnaire_run run = run_questionnaire(answers);
  EXPECT_EQ(0, run.sts) << answers;
  return written_bytes(run.info, "R.KEM");
}

}  // namespace

TEST(DescriptionAnswers, GivesTheAnswersOfADescription) {
  for (const description_case& c : FOUND) {
    SCOPED_TRACE(c.description);
    const description_answers result = answers_for_description(c.description);
    EXPECT_TRUE(result.found) << (result.reasons.empty() ? "" : result.reasons[0]);
    EXPECT_EQ(c.answers, result.answers);
  }
}

// kemcheck --json of a file CREATE wrote, given back: answers that write the same file.
TEST(DescriptionAnswers, TakesKemchecksJsonOfAFileBackToItsAnswers) {
  const char* const typed[] = {
      "2\n3\n1\n1\n",           // the core module, one side
      "2\n3\n2\n1\n3\n1\n1\n",  // the core module, two sides, side B's rate and clock asked
      "1\n2\n3\n2\n1\n1\n",     // the module, flexible firmware, two sides
      "3\n3\n1\n2\n",           // a Protodeck 3.00
      "4\n3\n2\n3\n1\n1\n2\n",  // a Protodeck 3.01, two sides
      "1\n1\n3\n1\n1\n",        // the module, repeater firmware
  };
  for (const char* answers : typed) {
    SCOPED_TRACE(answers);
    const std::string file = written_for(answers);
    const description_answers result = answers_for_description(json_of(file));
    ASSERT_TRUE(result.found) << (result.reasons.empty() ? "" : result.reasons[0]);
    EXPECT_EQ(from_line_4(file), from_line_4(written_for(result.answers)));
  }
}

TEST(DescriptionAnswers, RefusesWhatNoAnswersGiveNamingTheField) {
  for (const refused_case& c : REFUSED) {
    SCOPED_TRACE(c.description);
    const description_answers result = answers_for_description(c.description);
    EXPECT_FALSE(result.found);
    EXPECT_EQ("", result.answers);
    ASSERT_FALSE(result.reasons.empty());
    EXPECT_EQ(0u, result.reasons[0].rfind(c.first_reason_begins, 0)) << result.reasons[0];
  }
}

TEST(DescriptionAnswers, FindsKeysGivenTwiceByTheirPathsInTheDocument) {
  const std::string text =
      "[{\"sides\": [{\"transceiver\": 1}]},"
      " {\"sides\": [{\"transceiver\": 1}, {\"clock\": {\"value\": 5}, \"clock\": 4}]},"
      " {\"comments\": [\"a\"], \"comments\": [], \"platform\": {\"token\": \"x\", \"token\": 1}}]";
  nlohmann::json document;
  std::vector<std::string> reasons;
  ASSERT_TRUE(read_description_document(text, document, reasons));
  const std::string twice =
      ": given more than once in its object, where readers differ on which counts: give each "
      "field once";
  EXPECT_EQ((std::vector<std::string>{"[1].sides[1].clock" + twice, "[2].comments" + twice,
                                      "[2].platform.token" + twice}),
            reasons);
  EXPECT_TRUE(document.is_array() && document.size() == 3);

  reasons.clear();
  EXPECT_FALSE(read_description_document("{\"sides\": [", document, reasons));
  ASSERT_EQ(1u, reasons.size());
  EXPECT_EQ(0u, reasons[0].rfind("not JSON: ", 0));
}

TEST(DescriptionAnswers, GivesAnItemOfADocumentWhatItGivesAsAFileOfItsOwn) {
  const std::string items[] = {
      "{\"platform\": {\"token\": \"protodeck-301\"}, \"sides\": [{\"transceiver\": {\"token\": "
      "\"tw-b1\"}, \"bit_rate\": {\"value\": 4}}], \"comments\": [\"lab\"]}",
      "{\"platform\": 99, \"sides\": [{\"transceiver\": {\"token\": \"lk-e1\"}, \"bit_rate\": "
      "{\"value\": 5}}, {\"colour\": 1}]}",
  };
  for (const std::string& item : items) {
    SCOPED_TRACE(item);
    const description_answers alone = answers_for_description(item);
    const description_answers in_document =
        answers_for_description_object(nlohmann::json::parse(item));
    EXPECT_EQ(alone.found, in_document.found);
    EXPECT_EQ(alone.answers, in_document.answers);
    EXPECT_EQ(alone.reasons, in_document.reasons);
  }
  const description_answers refused =
      answers_for_description_object(nlohmann::json::parse(items[1]));
  EXPECT_FALSE(refused.found);
  EXPECT_EQ(4u, refused.reasons.size());  // the platform, both of side A's rate and B's field
  const description_answers found = answers_for_description(items[0]);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(0u, found.answers.rfind("4\n", 0));  // the platform question first, comments last
  EXPECT_EQ(found.answers.size() - 6, found.answers.rfind("\nlab\n\n"));
}
