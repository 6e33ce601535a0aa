#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "answers/replay.h"
#include "check/file_check.h"
#include "check/line_map.h"
#include "command_line.h"
#include "commands/arguments.h"
#include "commands/comment_entry.h"
#include "commands/questionnaire.h"
#include "commands/questionnaire_run.h"
#include "file/kem_names.h"
#include "test_support.h"

// The allocations of the unit tests, which a test can make fail: the n-th from now on fails once
// when allocations_before_failure is n (0 for the next one), none while it is negative. Not
// under AddressSanitizer: its runtime keeps an operator new of its own for some of the blocks,
// which ours would then free.
#if defined(__SANITIZE_ADDRESS__)
#define KEMFORGE_FAILING_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEMFORGE_FAILING_NEW 0
#endif
#endif
#ifndef KEMFORGE_FAILING_NEW
#define KEMFORGE_FAILING_NEW 1
#endif

namespace {
int allocations_before_failure = -1;
}  // namespace

#if KEMFORGE_FAILING_NEW
void* operator new(size_t size) {
  if (allocations_before_failure == 0) {
    allocations_before_failure = -1;
    throw std::bad_alloc();
  }
  if (allocations_before_failure > 0) --allocations_before_failure;
  void* block = malloc(size > 0 ? size : 1);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// The compiler, inlining these where a block is deleted, takes the free for a mismatch with the
// new it sees: these replace both.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* block) noexcept { free(block); }
void operator delete(void* block, size_t) noexcept { free(block); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace {

const std::string BANNER =
    "KEMFORGE - Kemsheet Utility, Version 1.7\n"
    "Creates and joins router description files for two-channel routers.\n\n";

std::string dialogue_file(const char* folder, const char* name) {
  return read_file(std::string(KEMFORGE_DIALOGUE_CASES) + "/" + folder + "/" + name);
}

}  // namespace

// What a run hands back is what the console program shows for the same answers: the questions,
// the lines told, the comment entry's words, up to where the file is written.
TEST(QuestionnaireRun, SaysWhatTheConsoleShowsForTheSameAnswers) {
  const char* cases[] = {"create_custom_on_both_sides",
                         "restart_sides_shows_rejected_number",
                         "answer_forms",
                         "end_of_input_after_rejected_version",
                         "stdin_utf16_byte_order_mark_refused",
                         "comment_blank_lines"};
  for (const char* folder : cases) {
    SCOPED_TRACE(folder);
    const std::string shown = dialogue_file(folder, "stdout.golden");
    ASSERT_EQ(0, shown.compare(0, BANNER.size(), BANNER));
    testing::internal::CaptureStdout();
    const questionnaire_run run = run_questionnaire(dialogue_file(folder, "stdin"), true);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(shown.substr(BANNER.size(), run.said.size()), run.said);
    if (run.sts != 0) {
      EXPECT_EQ(shown.size(), BANNER.size() + run.said.size());
    }
  }
}

TEST(QuestionnaireRun, TellsEachQuestionItsReadAndEachRejection) {
  // The sides question rejects 0 and 3 and takes 1; side A's transceiver 1 fixes its bit rate
  // and its clock, told without asking.
  const questionnaire_run run = run_questionnaire("4\n\n0\n3\n1\n1\nfirst\nsecond\n\n", true);
  EXPECT_EQ(0, run.sts);
  std::vector<std::string> seen;
  for (const questionnaire_event& e : run.events) {
    const std::string what = e.what == questionnaire_event::ASKED      ? "asked"
                             : e.what == questionnaire_event::REJECTED ? "rejected"
                                                                       : "told";
    seen.push_back(what + " " + std::to_string(e.reads) +
                   (e.what == questionnaire_event::TOLD ? "" : " " + std::to_string(e.asked.kind)));
  }
  const std::vector<std::string> expected = {"asked 0 " + std::to_string(ASK_PLATFORM),
                                             "asked 1 " + std::to_string(ASK_FIRMWARE_VERSION),
                                             "asked 2 " + std::to_string(ASK_SIDES),
                                             "rejected 3 " + std::to_string(ASK_SIDES),
                                             "asked 3 " + std::to_string(ASK_SIDES),
                                             "rejected 4 " + std::to_string(ASK_SIDES),
                                             "asked 4 " + std::to_string(ASK_SIDES),
                                             "asked 5 " + std::to_string(ASK_TRANSCEIVER),
                                             "told 6",
                                             "told 6"};
  EXPECT_EQ(expected, seen);
  EXPECT_EQ(6, run.reads);
  ASSERT_TRUE(run.comments_asked);
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), run.comments);
  EXPECT_EQ(9, run.comment_reads);
  EXPECT_EQ("Enter comment lines. A blank line terminates.\n",
            run.said.substr(run.comment_said_at));
}

TEST(QuestionnaireRun, FillsWhatNoQuestionSetWithTheFillByte) {
  const questionnaire_run run = run_questionnaire("2\n2\n3\n1\n", false, 0x5A);
  EXPECT_NE(0, run.sts);  // the answers end at side A's transceiver, which has no default
  EXPECT_EQ(0x5A, static_cast<unsigned char>(run.info.side_info[0].progid[7]));
  EXPECT_FALSE(run.comments_asked);
}

// Where memory runs out in a run, std::bad_alloc reaches the caller (kemcheck's main says so) and
// the console and the questionnaire are left as before the run: a later run and the program's
// own console work as if it had never been.
TEST(QuestionnaireRun, PutsTheConsoleBackWhereAnAllocationFails) {
  if (!KEMFORGE_FAILING_NEW)
    GTEST_SKIP() << "allocations cannot be made to fail under the sanitizer";
  const std::string typed = dialogue_file("create_custom_on_both_sides", "stdin");
  const questionnaire_run clean = run_questionnaire(typed, true);
  int failed = 0;
  for (int n = 0;; ++n) {
    SCOPED_TRACE(n);
    allocations_before_failure = n;
    bool threw = false;
    try {
      run_questionnaire(typed, true);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    allocations_before_failure = -1;
    if (!threw) break;
    ++failed;
    testing::internal::CaptureStdout();
    const questionnaire_run again = run_questionnaire(typed, true);
    console_print("the console's own\n");
    EXPECT_EQ("the console's own\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(clean.said, again.said);
    EXPECT_EQ(clean.events.size(), again.events.size());
    EXPECT_EQ(clean.comments, again.comments);
  }
  EXPECT_GT(failed, 0);  // each allocation of a run failed in turn
}

// The run's own frames allocate nothing once its storage is given: none of the program's
// allocations (each of which could fail) is made between the session's start and its end.
TEST(QuestionnaireRun, AllocatesNothingWithinItsStorage) {
  if (!KEMFORGE_FAILING_NEW) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  const std::string typed = dialogue_file("create_custom_on_both_sides", "stdin");
  const questionnaire_run whole = run_questionnaire(typed, true);
  questionnaire_run run = {};
  run.events.reserve(whole.events.size());
  run.said.reserve(whole.said.size());
  text_block* comments = nullptr;
  const int counted = 1000000;
  allocations_before_failure = counted;
  const questionnaire_room wanted =
      run_questionnaire_within(run, typed, true, 0, nullptr, &comments);
  const int left = allocations_before_failure;
  allocations_before_failure = -1;
  free_text_chain(comments);
  EXPECT_EQ(counted, left);
  EXPECT_EQ(whole.events.size(), wanted.events);
  EXPECT_EQ(whole.said.size(), wanted.said);
  EXPECT_EQ(whole.said, run.said);
  EXPECT_EQ(whole.events.size(), run.events.size());
}

// A paste of many wrong answers says and tells more than a run first makes room for: the run
// is made again with the room it wanted, and hands back all of it, as the console shows it.
TEST(QuestionnaireRun, HoldsALongPasteOfWrongAnswersWhole) {
  std::string typed;
  for (int i = 0; i < 400; ++i) typed += "wrong\n";
  typed += "2\n2\n3\n1\n";
  std::string shown;
  int seen[2] = {0, 0};  // asked, rejected
  {
    const question_observer observer = {
        [](void* context, const question&) { ++static_cast<int*>(context)[0]; }, nullptr,
        [](void* context, const question&) { ++static_cast<int*>(context)[1]; }, seen};
    const questionnaire_session session(console_source_bytes(typed), console_sink_string(shown),
                                        &observer);
    kem_info info;
    memset(&info, 0, sizeof info);
    fill_kem_defaults(info);
    get_new_kem_info(info);
  }
  const questionnaire_run run = run_questionnaire(typed);
  EXPECT_GT(run.said.size(), size_t{8192});
  EXPECT_EQ(shown, run.said);
  int in_run[2] = {0, 0};
  for (const questionnaire_event& e : run.events) {
    in_run[0] += e.what == questionnaire_event::ASKED;
    in_run[1] += e.what == questionnaire_event::REJECTED;
  }
  EXPECT_GT(seen[1], 300);
  EXPECT_EQ(seen[0], in_run[0]);
  EXPECT_EQ(seen[1], in_run[1]);
}

// Where memory runs out while a replay tells the run's events, std::bad_alloc reaches the
// replay's caller only once the run is over: the console is the program's own again.
TEST(QuestionnaireRun, ReplayPassesAFailedAllocationOnAfterTheRun) {
  if (!KEMFORGE_FAILING_NEW)
    GTEST_SKIP() << "allocations cannot be made to fail under the sanitizer";
  const std::string typed = dialogue_file("restart_sides_shows_rejected_number", "stdin");
  const replay_result clean = replay_answers(typed);
  int failed = 0;
  for (int n = 0;; ++n) {
    SCOPED_TRACE(n);
    allocations_before_failure = n;
    bool threw = false;
    try {
      replay_answers(typed);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    allocations_before_failure = -1;
    if (!threw) break;
    ++failed;
    testing::internal::CaptureStdout();
    const replay_result again = replay_answers(typed);
    console_print("the console's own\n");
    EXPECT_EQ("the console's own\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(clean.lines.size(), again.lines.size());
  }
  EXPECT_GT(failed, 0);
}

// The reader, built without exceptions, calls kemcheck's line map for every piece it reads: the
// map throws nothing through it, notes that memory ran out, and the check throws once the reader
// has returned.
TEST(LineMapRecord, NotesAFailedAllocationInsteadOfThrowingThroughTheReader) {
  if (!KEMFORGE_FAILING_NEW)
    GTEST_SKIP() << "allocations cannot be made to fail under the sanitizer";
  line_map map;
  allocations_before_failure = 0;
  EXPECT_NO_THROW(line_map_record(&map, "FLEXIBLE\n", 9));
  allocations_before_failure = -1;
  EXPECT_TRUE(map.memory_gone);
  line_map_record(&map, "more\n", 5);
  EXPECT_EQ(0, map.count());  // nothing more is kept once memory ran out

  const std::string file = dialogue_file("create_typical_run", "LAB1.KEM.golden");
  const file_report clean = check_text("LAB1.KEM", file, false);
  int failed = 0;
  for (int n = 0;; ++n) {
    SCOPED_TRACE(n);
    allocations_before_failure = n;
    bool threw = false;
    try {
      check_text("LAB1.KEM", file, false);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    allocations_before_failure = -1;
    if (!threw) break;
    ++failed;
  }
  EXPECT_GT(failed, 0);
  EXPECT_EQ(clean.problems.size(), check_text("LAB1.KEM", file, false).problems.size());
}

TEST(CommentEntryRun, TakesTheLinesUpToTheEmptyOne) {
  const comment_run run = run_comment_entry("one\n" + std::string(100, 'x') + "\n\nlost\n");
  EXPECT_EQ(0, run.sts);
  EXPECT_EQ((std::vector<std::string>{"one", std::string(97, 'x'), "xxx"}), run.lines);
  EXPECT_EQ(4, run.reads);  // the long line is read in two pieces
  EXPECT_EQ(COMMENT_INPUT_REFUSED, run_comment_entry(std::string("\xFF\xFE"
                                                                 "a\0\n\0",
                                                                 6))
                                       .sts);
}

// The judgement of the arguments is what process_args acts on, and its words are the ones
// process_args prints after the banner.
TEST(JudgeArgs, DecidesAndSaysWhatProcessArgsDoes) {
  const std::string long_name(80, 'n');
  struct judged {
    std::vector<std::string> args;
    args_request request;
    const char* refusal_start;  // null: no words
  };
  const judged cases[] = {
      {{"lab1"}, ARGS_CREATE, nullptr},
      {{"a", "b", "both"}, ARGS_JOIN, nullptr},
      {{}, ARGS_USAGE, "Usage: KEMFORGE <output file>\n"},
      {{"a", "b"}, ARGS_USAGE, "Usage: "},
      {{"?lab1"}, ARGS_USAGE, "Usage: "},
      {{"/?"}, ARGS_USAGE, "Usage: "},
      {{long_name}, ARGS_TOO_LONG, "Error: file name too long: nnnn"},
      {{std::string(76, 'a'), "b", "c"}, ARGS_TOO_LONG, "Error: file name too long: aaaa"},
  };
  for (const judged& c : cases) {
    std::vector<std::string> storage = {"kemforge"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(storage.size() > 1 ? storage[1] : "(none)");
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());
    const args_verdict verdict = judge_args(argc, argv.data());
    EXPECT_EQ(c.request, verdict.request);
    std::string words;
    write_refusal(
        verdict,
        [](void* context, const char* text, size_t length) {
          static_cast<std::string*>(context)->append(text, length);
        },
        &words);
    EXPECT_EQ(0, words.compare(0, strlen(c.refusal_start ? c.refusal_start : ""),
                               c.refusal_start ? c.refusal_start : ""));
    if (c.refusal_start == nullptr) {
      EXPECT_EQ("", words);
    }
    kemforge_cmd cmd = CREATE;
    testing::internal::CaptureStdout();
    const int result = process_args(argc, argv.data(), cmd);
    EXPECT_EQ(BANNER + words, testing::internal::GetCapturedStdout());
    EXPECT_EQ(c.refusal_start == nullptr ? 0 : 1, result);
  }
}

// An output name's 8.3 form holds whole UTF-8 characters, or it is one the 8.3 cut broke: the
// cut of "aроутер" after eight bytes keeps half of its fifth letter.
TEST(NameCharacters, TellsANameTheCutBrokeFromAWholeOne) {
  struct named {
    const char* argument;
    bool whole;
  };
  const named cases[] = {
      {"lab1", true},
      {"\xd1\x80\xd0\xbe\xd1\x83\xd1\x82", true},  // four Cyrillic letters, eight bytes
      {"a\xd1\x80\xd0\xbe\xd1\x83\xd1\x82\xd0\xb5\xd1\x80", false},  // "aроутер"
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", false},  // the third kanji cut after two bytes
      {"caf\xc3\xa9.kem", true},
      {"\xf0\x9f\x93\xa1net", true},  // a four-byte character kept whole
  };
  for (const named& c : cases) {
    SCOPED_TRACE(c.argument);
    char name[OUTFILE_NAME_SIZE];
    name_from_path(name, c.argument);
    EXPECT_EQ(c.whole, name_has_whole_characters(name)) << name;
  }
  // Bytes that are not UTF-8 at all: an overlong form, a surrogate, a lone continuation byte.
  for (const char* bytes : {"\xc0\xafx", "\xed\xa0\x80", "\x80"})
    EXPECT_FALSE(name_has_whole_characters(bytes));
}

// An output argument is judged and named as 'kemforge ARGUMENT' judges and names it.
TEST(OutputArgument, IsTakenAndNamedAsKemforgeTakesIt) {
  struct taken {
    std::string argument;
    bool goes_on;
    const char* name_or_refusal_start;
  };
  const taken cases[] = {
      {"lab1", true, "LAB1.KEM"},  {"floor2/lab.kem", true, "LAB.KEM"},
      {"d:out", true, "OUT.KEM"},  {"building-east.answers", true, "BUILDING.ANS"},
      {"?lab1", false, "Usage: "}, {std::string(80, 'n'), false, "Error: file name too long: nnnn"},
  };
  for (const taken& c : cases) {
    SCOPED_TRACE(c.argument);
    std::string name, refusal;
    EXPECT_EQ(c.goes_on, output_argument_taken(c.argument.c_str(), name, refusal));
    const std::string& said = c.goes_on ? name : refusal;
    EXPECT_EQ(0, said.compare(0, strlen(c.name_or_refusal_start), c.name_or_refusal_start));
    EXPECT_EQ("", c.goes_on ? refusal : name);  // the other stays empty
  }
}

// CREATE on answers writes the file kemforge writes from them on its standard input; answers
// the questionnaire refuses write nothing, and say why in kemforge's words.
TEST_F(ScratchDirTest, CreateFromAnswersWritesWhatKemforgeWrites) {
  const created_file made = create_from_answers("out/lab1", "1\n\n\n1\n2\nBackbone\n\n");
  EXPECT_EQ(0, made.sts);
  EXPECT_EQ("LAB1.KEM", made.name);
  const std::string bytes = read_file("LAB1.KEM");
  EXPECT_EQ(0, bytes.compare(0, 21, "File: LAB1.KEM genera"));
  EXPECT_NE(std::string::npos, bytes.find("\r\n80:00:01:01:01:01:01:01\r\n"));
  EXPECT_NE(std::string::npos, bytes.find("\"Backbone\r\n"));

  const created_file refused = create_from_answers("two", "2\n3\n2\n4\n4\nx\n\n");
  EXPECT_NE(0, refused.sts);
  EXPECT_NE(std::string::npos, refused.said.find("Error: CRM-7 routers must have"));
  EXPECT_EQ(1u, entries_in_current_dir());  // LAB1.KEM alone: no TWO.KEM, no temporary file
}

// What a building runs allocates nothing inside kemforge's frames, and of what kemforge says
// beyond the room given keeps the last words: its error.
TEST_F(ScratchDirTest, CreateFromAnswersAllocatesNothingAndKeepsTheLastWords) {
  if (!KEMFORGE_FAILING_NEW) GTEST_SKIP() << "allocations are not counted under the sanitizer";
  std::string typed;
  for (int i = 0; i < 200; ++i) typed += "wrong\n";  // each said again with the question
  typed += "2\n3\n2\n4\n4\nx\n\n";                   // then a side count CRM-7 refuses
  std::string said;
  said.reserve(512);
  const size_t room = said.capacity();
  char argument[] = "two";
  char name[OUTFILE_NAME_SIZE];
  const int counted = 1000000;
  allocations_before_failure = counted;
  const int sts = create_from_answers_within(argument, typed, said, name);
  const int left = allocations_before_failure;
  allocations_before_failure = -1;
  EXPECT_EQ(counted, left);
  EXPECT_NE(0, sts);
  EXPECT_EQ(room, said.capacity());
  EXPECT_NE(std::string::npos, said.find("Error: CRM-7 routers must have")) << said;
  const created_file whole = create_from_answers("two", typed);
  ASSERT_GT(whole.said.size(), room);
  EXPECT_EQ(whole.said.substr(whole.said.size() - said.size()), said);
  EXPECT_EQ(0u, entries_in_current_dir());
}

// Where a run stops on its answers: how many lines it took, and whether it waits for more (the
// comment entry still open) or an empty line or a Ctrl-Z closed the answers.
TEST(QuestionnaireRun, SaysWhichLinesItTookAndWhetherItWaitsForMore) {
  const std::string questions = "4\n\n0\n3\n1\n1\n";  // six lines, then the comment entry
  struct row {
    std::string after;  // what follows the questions' answers
    int lines;
    bool waits;
    std::vector<std::string> comments;
  };
  const std::vector<row> rows = {
      {"first\nsecond\n\n", 9, false, {"first", "second"}},
      {"first\nsecond\n\nnot read\nnor this\n", 9, false, {"first", "second"}},
      {"first\nsecond\n", 8, true, {"first", "second"}},
      {"", 6, true, {}},
      {"\n", 7, false, {}},
      {std::string(100, 'x') + "\n", 7, true, {std::string(97, 'x'), "xxx"}},
      {"first\x1A"
       "after\n",
       7,
       false,
       {"first"}},
      {"first", 7, true, {"first"}},
      {"\x1A"
       "after\n",
       7,
       false,
       {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.after);
    const questionnaire_run run = run_questionnaire(questions + r.after, true);
    ASSERT_TRUE(run.comments_asked);
    EXPECT_EQ(r.lines, run.lines);
    EXPECT_EQ(r.waits, run.input_ran_out);
    EXPECT_EQ(r.comments, run.comments);
  }
  // Questions that stop at the answers' end wait for more too; refused ones do not.
  const questionnaire_run stopped = run_questionnaire("2\n2\n3\n1\n", true);
  EXPECT_EQ(4, stopped.lines);
  EXPECT_TRUE(stopped.input_ran_out);
}

// The questions asked in all when the rest take Enter alone (or their lowest answer): once every
// question is answered, the count is the run's own; before, it never falls below the questions
// asked so far, and a rejected answer does not count its question twice.
TEST(QuestionnaireRun, CountsTheQuestionsLeft) {
  for (const char* folder : {"create_custom_on_both_sides", "create_module_xcvr_01",
                             "create_rate_option_19k", "answer_forms"}) {
    SCOPED_TRACE(folder);
    const std::string typed = dialogue_file(folder, "stdin");
    const questionnaire_run whole = run_questionnaire(typed);
    int asked = 0;
    for (const questionnaire_event& e : whole.events)
      asked += e.what == questionnaire_event::ASKED      ? 1
               : e.what == questionnaire_event::REJECTED ? -1
                                                         : 0;
    EXPECT_EQ(asked, count_questions(typed));
  }
  struct row {
    std::string typed;
    int questions;
  };
  const std::vector<row> rows = {
      {"", 5},          // the platform's default, the CRM-7: five questions
      {"4\n\n1\n", 4},  // one side of a Protodeck: its transceiver is the last
      // A rejected answer leaves no default: the lowest platform, the Quorix, asks one more.
      {"10\n", 6},
      // A long line is one answer, however many pieces it is read in.
      {"10\n" + std::string(100, 'y') + "\n", 6},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.typed);
    EXPECT_EQ(r.questions, count_questions(r.typed));
  }
}

// Which typed lines end the comment entry, as its first line or after one it kept.
TEST(CommentEntryRun, SaysWhichLineEndsIt) {
  struct row {
    std::string line;
    bool ends_first;
    bool ends_later;
  };
  const std::vector<row> rows = {
      {"", true, true},
      {"a comment", false, false},
      {"\r", true, true},  // a CR is dropped: the line is empty
      {"\x1A"
       "after",
       true, true},                   // a Ctrl-Z ends the answers
      {"\xEF\xBB\xBF", true, false},  // a byte order mark opens only the answers
      {"\xFF\xFE"
       "a",
       true, false},                          // UTF-16 answers are refused, a later line kept
      {std::string(100, 'x'), false, false},  // a long line is kept as two
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(r.ends_first, comment_line_ends_entry(r.line, true));
    EXPECT_EQ(r.ends_later, comment_line_ends_entry(r.line, false));
  }
}
