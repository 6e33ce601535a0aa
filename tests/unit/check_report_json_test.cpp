#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "check_support.h"
#include "report/report_json.h"
#include "report/uri_reference.h"

namespace {

using json = nlohmann::json;

// The JSON Lines object of one file, as printed.
std::string json_line(const file_report& report, bool errors_only = false) {
  testing::internal::CaptureStdout();
  print_json_report(report, true, errors_only, true);
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(CheckReportJson, GivesEveryFieldWithItsNameAndToken) {
  // The 15th value of side B's buffer line is 65535; read as a signed 16-bit number it is 65535 -
  // 65536 = -1, the value expected at index 14 below.
  const std::string text =
      json_line(check_bytes(file_with({{9, "2 0 0 0 0 3 8 3 0 2 3 11 11 9 65535"}})));
  ASSERT_EQ('\n', text.back());
  EXPECT_EQ(text.size() - 1, text.find('\n')) << "one line";
  const json doc = json::parse(text);
  EXPECT_EQ("ok", doc["status"]);
  EXPECT_EQ("module-or-core-module", doc["platform"]["token"]);
  EXPECT_EQ("flexible", doc["firmware"]["token"]);
  EXPECT_EQ("FLEXIBLE", doc["firmware"]["name"]);
  // doc is const, and the const operator[] of nlohmann::json does not insert or check bounds, so
  // the size is asserted before sides[1] is taken.
  ASSERT_EQ(2u, doc["sides"].size());
  const json& b = doc["sides"][1];
  EXPECT_EQ("twisted-pair", b["medium"]["token"]);
  EXPECT_EQ("twisted pair", b["medium"]["name"]);
  EXPECT_EQ("10 MHz", b["clock"]["name"]);
  EXPECT_EQ("1.25M", b["bit_rate"]["name"]);
  EXPECT_EQ("Twisted Pair 1250 (TW-A1)", b["transceiver"]["name"]);
  EXPECT_EQ("tw-a1", b["transceiver"]["token"]);
  EXPECT_EQ(-1, b["buffer_values"][14]) << "the signed reading, as kemforge writes it";
  EXPECT_EQ(json::array({"first comment", "second comment"}), doc["comments"]);
  EXPECT_TRUE(doc["problems"].empty());
}

TEST(CheckReportJson, GivesAnUnknownCodeWithoutAName) {
  // In side A's parameter line the second figure, 9, is the clock code and the fourth, 7, the
  // medium code. Neither has a name, yet the file is still described, with status "warnings"
  // rather than "error".
  const json doc = json::parse(json_line(check_bytes(file_with({{10, "0 9 4 7 3 1254 0"}}))));
  const json& a = doc["sides"][0];
  EXPECT_EQ(9, a["clock"]["value"]);
  EXPECT_TRUE(a["clock"]["name"].is_null());
  EXPECT_EQ(7, a["medium"]["value"]);
  EXPECT_TRUE(a["medium"]["name"].is_null());
  EXPECT_FALSE(a["medium"].contains("token"));
  EXPECT_EQ("warnings", doc["status"]);
}

// A refused file: its problems, no description; a place the problem does not have is null.
TEST(CheckReportJson, GivesTheProblemsOfARefusedFile) {
  const json doc = json::parse(json_line(check_bytes(file_with({{9, "2 0 0"}}))));
  EXPECT_EQ("error", doc["status"]);
  EXPECT_FALSE(doc.contains("sides"));
  EXPECT_FALSE(doc.contains("comments"));
  ASSERT_EQ(1u, doc["problems"].size());
  const json& p = doc["problems"][0];
  EXPECT_EQ("error", p["severity"]);
  EXPECT_EQ(9, p["line"]);
  EXPECT_TRUE(p["column"].is_null());
  EXPECT_EQ("B", p["side"]);
  EXPECT_EQ("too-few-values", p["code"]);
}

// --severity=error leaves out the warnings, never the notes that go with an error.
TEST(CheckReportJson, KeepsTheNotesOfAnErrorUnderErrorsOnly) {
  std::vector<std::string> lines = valid_lines();
  std::swap(lines[7], lines[9]);
  lines[10] += " 9";  // an eighth figure: a warning
  const json doc = json::parse(json_line(check_bytes(file_of(lines)), true));
  std::vector<std::string> severities;
  for (const json& p : doc["problems"]) severities.push_back(p["severity"]);
  EXPECT_EQ((std::vector<std::string>{"error", "note"}), severities);
}

// A comment that is not UTF-8 comes as text with U+FFFD and with its exact bytes.
TEST(CheckReportJson, GivesTheBytesOfACommentThatIsNotUtf8) {
  const json doc = json::parse(json_line(check_bytes(file_with({{13, "\"caf\xe9"}}))));
  EXPECT_EQ("caf\xef\xbf\xbd", doc["comments"][1]);
  EXPECT_EQ(json::parse(R"([{"index": 1, "bytes": "636166e9"}])"), doc["comment_bytes"]);
}

TEST(CheckReportJson, WritesOneArrayOfTheFiles) {
  const file_report ok = check_bytes(file_of(valid_lines()));
  const file_report refused = check_bytes("");
  testing::internal::CaptureStdout();
  print_json_start();
  // The second argument is true for the first report of the array and false for the one after it.
  print_json_report(ok, true, false);
  print_json_report(refused, false, false);
  print_json_end(true);
  const json doc = json::parse(testing::internal::GetCapturedStdout());
  ASSERT_EQ(2u, doc.size());
  EXPECT_EQ("ok", doc[0]["status"]);
  EXPECT_EQ("error", doc[1]["status"]);

  testing::internal::CaptureStdout();
  print_json_start();
  print_json_end(false);
  EXPECT_EQ("[]\n", testing::internal::GetCapturedStdout());
}

// The file an editor's URI names, for the settings of its folder: the name uri_reference makes
// the URI of, and nothing for a URI that names no file here.
TEST(UriReference, GivesBackTheFileAFileUriNames) {
  for (const char* name :
       {"/srv/site/T.KEM", "/a b/%x/Caf\xc3\xa9.KEM", "C:/Sites/T.KEM", "/", "/#?.KEM"}) {
    EXPECT_EQ(uri_reference(name).rfind("file://", 0), 0U) << name;
    EXPECT_EQ(file_of_uri(uri_reference(name)), name);
  }
  EXPECT_EQ(file_of_uri("file:///c%3A/Sites/T.KEM"), "c:/Sites/T.KEM");
  EXPECT_EQ(file_of_uri("file:///t%2.KEM"), "/t%2.KEM");
  for (const char* uri : {"untitled:Untitled-1", "file://host/share/T.KEM", "file://", "T.KEM", ""})
    EXPECT_EQ(file_of_uri(uri), "") << uri;
}
