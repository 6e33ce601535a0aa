#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/question.h"
#include "commands/questionnaire.h"
#include "model/xcvr_catalogue.h"
#include "test_support.h"

namespace {

// What an observer learned, one entry an event: "asked <kind><side>", "rejected <kind><side>" or
// "told", and the console's text of every question asked, in order.
struct followed {
  std::vector<std::string> events;
  std::string asked_texts;
  std::string told_texts;
};

std::string name_of(const char* what, const question& q) {
  std::string name = std::string(what) + " " + std::to_string(static_cast<int>(q.kind));
  if (q.side != 0) name += q.side;
  return name;
}

void on_asked(void* context, const question& q) {
  followed& f = *static_cast<followed*>(context);
  f.events.push_back(name_of("asked", q));
  f.asked_texts.append(q.text, q.text_length);
}

void on_told(void* context, const char* text) {
  followed& f = *static_cast<followed*>(context);
  f.events.push_back("told");
  f.told_texts += text;
}

void on_rejected(void* context, const question& q) {
  static_cast<followed*>(context)->events.push_back(name_of("rejected", q));
}

struct questionnaire_run {
  int sts;
  followed seen;
  std::string printed;
};

questionnaire_run run_questionnaire(const std::string& typed) {
  questionnaire_run run = {};
  console_feed console(typed);
  const question_observer observer = {on_asked, on_told, on_rejected, &run.seen};
  observe_questions(&observer);
  kem_info info = {};
  fill_kem_defaults(info);
  run.sts = get_new_kem_info(info);
  observe_questions(nullptr);
  xcvr_restore_custom_row();
  run.printed = console.printed;
  return run;
}

int count_of(const std::vector<std::string>& events, const std::string& event) {
  int count = 0;
  for (const std::string& e : events) count += e == event;
  return count;
}

const std::string PLATFORM = std::to_string(ASK_PLATFORM);
const std::string SIDES = std::to_string(ASK_SIDES);
const std::string TRANSCEIVER = std::to_string(ASK_TRANSCEIVER);
const std::string COMM_MODE = std::to_string(ASK_COMM_MODE);

}  // namespace

// The sink of the session receives exactly the question's text, and the observer learns of it
// before.
TEST(Question, PosesItsTextThroughTheSink) {
  question q = new_question(ASK_SIDES, 0, 2, 1, 2);
  question_print(q, "Are you defining one or two sides? [%d]: ", 2);
  followed seen;
  const question_observer observer = {on_asked, on_told, on_rejected, &seen};
  console_feed console("");
  observe_questions(&observer);
  pose(q);
  announce("Clock speed for side %c is %s\n", 'A', "10MHz");
  observe_questions(nullptr);
  EXPECT_EQ("Are you defining one or two sides? [2]: Clock speed for side A is 10MHz\n",
            console.printed);
  EXPECT_EQ((std::vector<std::string>{"asked " + SIDES, "told"}), seen.events);
}

// Each answer a question takes no number from, or a number out of its range or beyond 16 bits,
// is told as rejected once, before the question is posed again; an answer it takes, an empty
// one taking the default, and a word that leaves an accepted value, are not.
TEST(Question, TellsEachRejectedAnswerOnce) {
  struct rejections {
    const char* why;
    std::string typed;
    int platform;     // rejections at the platform question
    int transceiver;  // at side A's transceiver question
  };
  const rejections cases[] = {
      {"out of range, then taken", "13\n1\n", 1, 0},
      {"too low, beyond 16 bits, then taken", "0\n99999\n2\n", 2, 0},
      {"the default", "\n", 0, 0},
      {"no number: the value in range stays", "word\n", 0, 0},
      {"a menu without a default", "2\n\n1\n\n13\n\nx\n3\n", 0, 4},
  };
  for (const rejections& c : cases) {
    SCOPED_TRACE(c.why);
    const questionnaire_run run = run_questionnaire(c.typed);
    EXPECT_EQ(c.platform, count_of(run.seen.events, "rejected " + PLATFORM));
    EXPECT_EQ(c.transceiver, count_of(run.seen.events, "rejected " + TRANSCEIVER + "A"));
    // Every rejection comes between two askings of its question.
    for (size_t i = 0; i < run.seen.events.size(); ++i) {
      const std::string& e = run.seen.events[i];
      if (e.rfind("rejected ", 0) != 0) continue;
      const std::string asked = "asked " + e.substr(9);
      ASSERT_GT(i, 0u);
      EXPECT_EQ(asked, run.seen.events[i - 1]);
      ASSERT_LT(i + 1, run.seen.events.size());
      EXPECT_EQ(asked, run.seen.events[i + 1]);
    }
  }
}

// A rejected answer prints nothing of its own: the console shows the rejection by asking
// again, so what is printed is the questions' texts and the lines told, in order, then the
// closing error.
TEST(Question, PrintsOnlyTheQuestionsWhenAnAnswerIsRejected) {
  const questionnaire_run run = run_questionnaire("13\n1\n");
  EXPECT_EQ(QUESTIONNAIRE_INPUT_ENDED, run.sts);
  EXPECT_EQ(
      (std::vector<std::string>{"asked " + PLATFORM, "rejected " + PLATFORM, "asked " + PLATFORM,
                                "asked " + std::to_string(ASK_FIRMWARE_KIND),
                                "asked " + std::to_string(ASK_FIRMWARE_VERSION), "asked " + SIDES,
                                "asked " + TRANSCEIVER + "A"}),
      run.seen.events);
  EXPECT_EQ(run.seen.asked_texts + "\nError: unexpected end of input\n", run.printed);
  EXPECT_NE(std::string::npos, run.printed.find("[13]: "));  // the rejected number in brackets
}

// The comm-mode question of the custom transceiver tells its rejections too, after it has
// written the custom row.
TEST(Question, TellsARejectedCommMode) {
  const questionnaire_run run = run_questionnaire("2\n\n1\n12\n7\n0\n1\n");
  EXPECT_EQ(2, count_of(run.seen.events, "rejected " + COMM_MODE + "A"));
  EXPECT_EQ(3, count_of(run.seen.events, "asked " + COMM_MODE + "A"));
}

// A session installs its console and its observer together, and its end puts back the ones in
// place before: an inner run leaves the outer one reading, printing and followed as before.
TEST(QuestionnaireSession, InstallsItsConsoleAndObserverAndPutsBackTheOuterOnes) {
  followed outer_seen;
  followed inner_seen;
  const question_observer outer_observer = {on_asked, on_told, on_rejected, &outer_seen};
  const question_observer inner_observer = {on_asked, on_told, on_rejected, &inner_seen};
  const std::string outer_typed = "outer\n";
  const std::string inner_typed = "inner\n";
  std::string outer_printed;
  std::string inner_printed;
  char line[TEXT_LINE_SIZE];
  bool continued = false;
  {
    const questionnaire_session outer(console_source_bytes(outer_typed),
                                      console_sink_string(outer_printed), &outer_observer);
    {
      const questionnaire_session inner(console_source_bytes(inner_typed),
                                        console_sink_string(inner_printed), &inner_observer);
      announce("inside\n");
      ASSERT_EQ(5, console_read_line(line, sizeof line, continued));
      EXPECT_STREQ("inner", line);
      EXPECT_EQ(1, inner.console.reads);
    }
    announce("outside\n");
    ASSERT_EQ(5, console_read_line(line, sizeof line, continued));
    EXPECT_STREQ("outer", line);
    EXPECT_EQ(1, outer.console.lines);
  }
  EXPECT_EQ("inside\n", inner_printed);
  EXPECT_EQ("outside\n", outer_printed);
  EXPECT_EQ((std::vector<std::string>{"told"}), inner_seen.events);
  EXPECT_EQ((std::vector<std::string>{"told"}), outer_seen.events);
  // With both ended, no one follows the questions.
  testing::internal::CaptureStdout();
  announce("the console's own\n");
  EXPECT_EQ("the console's own\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ((std::vector<std::string>{"told"}), outer_seen.events);
}
