// The dry run of an answers file at its interface: bytes as a user saves them, the verdict, and
// what each line met, in the order of the run.

#include "answers/replay.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const char* const PLATFORM =
    "\"2\" meets \"What is the router hardware platform?\": gives 2 (CRM-7 Router Core Module), "
    "the default";
const char* const FIRMWARE =
    "\"3\" meets \"What is the router firmware version?\": gives 3, the default";
const char* const ONE_SIDE = "\"1\" meets \"Are you defining one or two sides?\": gives 1";
const char* const TW_A1 =
    "\"1\" meets \"Transceiver type for side A?\": gives 1 (Twisted Pair 1250 (TW-A1))";
const char* const BIT_RATE = "kemforge says: Bit rate for side A is 1.25M";
const char* const CLOCK = "kemforge says: Clock speed for side A is 10MHz";

struct replay_case {
  const char* why;
  std::string bytes;
  replay_verdict verdict;
  std::vector<std::pair<int, std::string>> lines;  // (line, what it met); line 0: told unasked
};

const replay_case CASES[] = {
    {"one side and a comment, read exactly",
     "2\n3\n1\n1\nfirst\n\n",
     REPLAY_EXACT,
     {{1, PLATFORM},
      {2, FIRMWARE},
      {3, ONE_SIDE},
      {4, TW_A1},
      {0, BIT_RATE},
      {0, CLOCK},
      {5, "\"first\" begins the comments"},
      {6, "\"\" ends the comments"}}},
    {"saved with CR LF and a byte order mark, as an editor on Windows saves it",
     "\xEF\xBB\xBF"
     "2\r\n3\r\n1\r\n1\r\n\r\n",
     REPLAY_EXACT,
     {{1, PLATFORM},
      {2, FIRMWARE},
      {3, ONE_SIDE},
      {4, TW_A1},
      {0, BIT_RATE},
      {0, CLOCK},
      {5, "\"\" ends the comments: no comment lines"}}},
    {"an answer out of the menu is asked again: read exactly, but doubtful",
     "2\n3\n1\n13\n1\n\n",
     REPLAY_DOUBTFUL,
     {{1, PLATFORM},
      {2, FIRMWARE},
      {3, ONE_SIDE},
      {4, "\"13\" meets \"Transceiver type for side A?\": rejected, asked again"},
      {5, TW_A1},
      {0, BIT_RATE},
      {0, CLOCK},
      {6, "\"\" ends the comments: no comment lines"}}},
    {"the answers end where a question has no default",
     "2\n3\n1\n",
     REPLAY_UNEVEN,
     {{1, PLATFORM},
      {2, FIRMWARE},
      {3, ONE_SIDE},
      {4,
       "missing: the answers end at \"Transceiver type for side A?\", which has no default: "
       "kemforge stops there"}}},
    {"a line after the empty line that ends the comments",
     "2\n3\n1\n1\n\n3\n",
     REPLAY_UNEVEN,
     {{1, PLATFORM},
      {2, FIRMWARE},
      {3, ONE_SIDE},
      {4, TW_A1},
      {0, BIT_RATE},
      {0, CLOCK},
      {5, "\"\" ends the comments: no comment lines"},
      {6, "\"3\" is left unread: kemforge has stopped reading"}}},
    {"an empty file: each question's default, up to the first that has none",
     "",
     REPLAY_UNEVEN,
     {{1,
       "missing: the answers end at \"What is the router hardware platform?\", which takes its "
       "default 2 (CRM-7 Router Core Module)"},
      {2,
       "missing: the answers end at \"What is the router firmware version?\", which takes its "
       "default 3"},
      {3,
       "missing: the answers end at \"Are you defining one or two sides?\", which takes its "
       "default 2"},
      {4,
       "missing: the answers end at \"Transceiver type for side A?\", which has no default: "
       "kemforge stops there"}}},
};

}  // namespace

TEST(Replay, TellsWhatEachLineMetAndTheVerdict) {
  for (const replay_case& c : CASES) {
    SCOPED_TRACE(c.why);
    const replay_result result = replay_answers(c.bytes);
    EXPECT_EQ(c.verdict, result.verdict);
    // As pairs, the lines compare in one step with the expected ones: their number, order, line
    // numbers and texts, with nothing extra allowed.
    std::vector<std::pair<int, std::string>> got;
    for (const replay_line& line : result.lines) got.emplace_back(line.line, line.text);
    EXPECT_EQ(c.lines, got);
  }
}

// The same answers give the same lines however often they are played: a run leaves nothing
// behind for the next (an editor replays a file at each change).
TEST(Replay, GivesTheSameLinesRunAfterRun) {
  const replay_result first = replay_answers(CASES[0].bytes);
  // Plays every case between the two runs, among them those that stop at a question without a
  // default, so that state left by a run cut short would show in the next one.
  for (const replay_case& c : CASES) replay_answers(c.bytes);
  const replay_result again = replay_answers(CASES[0].bytes);
  // Must end the test on a difference: the loop below indexes both lists by the size of the first.
  ASSERT_EQ(first.lines.size(), again.lines.size());
  for (size_t k = 0; k < first.lines.size(); ++k) {
    EXPECT_EQ(first.lines[k].line, again.lines[k].line);
    EXPECT_EQ(first.lines[k].text, again.lines[k].text);
  }
  EXPECT_EQ(first.verdict, again.verdict);
}
