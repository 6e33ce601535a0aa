// A description read as one item of a document of several files: the keys given twice found by
// their paths in the document, and each item's answers or every reason, as one file gives them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "answers/description_answers.h"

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
