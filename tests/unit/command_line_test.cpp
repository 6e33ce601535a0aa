/*
 * Checks how the program turns its arguments into a command, input paths and an output name, and
 * which output names it refuses. One argument means CREATE, three mean JOIN, and an empty argument
 * vector gives the usage text and result 1. process_args leaves the paths and the name in
 * variables shared by the whole program, so a test must read them before the next run overwrites
 * them. The output name is made by name_from_path, judged by judge_windows_name, and the judgement
 * put into words by write_name_refusal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

// The name is what stands behind the last separator, cut to eight bytes before its first dot; the
// dot and up to three bytes follow, or .KEM where there is no dot. So averylongname.text gives
// AVERYLON and .TEX, while x.y.z keeps everything, since "y.z" is just three bytes.
TEST(NameFromPath, DerivesUpperCaseEightDotThreeName) {
  struct derivation {
    const char* path;
    const char* name;
  };
  const derivation cases[] = {
      {"d:\\work\\router", "ROUTER.KEM"},
      {"Side-A.kem", "SIDE-A.KEM"},
      {"averylongname.text", "AVERYLON.TEX"},
      {"x.y.z", "X.Y.Z"},
      {"..\\out", "OUT.KEM"},
      {"router.txt", "ROUTER.TXT"},
      {"dir\\", ".KEM"},
      {"dir/", ".KEM"},
      {"out/lab1", "LAB1.KEM"},  // '/' separates too: the file stays in this directory
      {"a\\b/c.txt", "C.TXT"},
      {"/etc/../passwd", "PASSWD.KEM"},
      {"..", ".."},          // the dot and what follows it, whatever it is
      {"a:b:c", "B:C.KEM"},  // only the first ':' ends a drive
      {"", ".KEM"},
      {"lab1", "LAB1.KEM"},
      {"abcdefghij", "ABCDEFGH.KEM"},
      {"na\xe9me.k\xe9m", "NA\xe9ME.K\xe9M"},  // only a to z change case
  };
  for (const derivation& c : cases) {
    SCOPED_TRACE(c.path);
    // The longest name takes 8 + 1 + 3 bytes and the ending NUL, 13 in all.
    char name[OUTFILE_NAME_SIZE];
    // The path is compared with this copy after the call, since only the name may be put in upper
    // case: the output path is used as typed.
    std::string before = c.path;
    name_from_path(name, c.path);
    EXPECT_STREQ(c.name, name);
    EXPECT_EQ(before, c.path);
  }
}

namespace {

// Only what process_args returns or sets by reference; the paths and the output name are read from
// the shared variables.
struct args_run {
  int result;
  kemforge_cmd cmd;
};

args_run run_process_args(std::initializer_list<const char*> args) {
  // All strings must be in place before a pointer to one is taken: a growing vector moves its
  // strings and would leave earlier pointers dangling.
  std::vector<std::string> storage = {"kemforge"};
  for (const char* a : args) storage.push_back(a);
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  // An argument vector ends with a null pointer that the count leaves out, hence the count is
  // taken from storage.
  argv.push_back(nullptr);
  kemforge_cmd cmd = CREATE;
  testing::internal::CaptureStdout();
  int result = process_args(static_cast<int>(storage.size()), argv.data(), cmd);
  // The text is dropped, but it must be fetched: that ends the capture, and GoogleTest allows only
  // one at a time.
  testing::internal::GetCapturedStdout();
  return {result, cmd};
}

}  // namespace

// A dot anywhere in an input path keeps .KEM off, even one in a directory such as rel.2 or "..".
// The output path gets no extension at all; only the name made from it does.
TEST(ProcessArgs, FillsJoinPathsWithKemAddedOnlyWithoutAnyDot) {
  args_run run = run_process_args({"sidea", "d:\\rel.2\\sideb", "out"});
  EXPECT_EQ(0, run.result);
  EXPECT_EQ(JOIN, run.cmd);
  EXPECT_STREQ("sidea.KEM", infile_path_a);
  EXPECT_STREQ("d:\\rel.2\\sideb", infile_path_b);
  EXPECT_STREQ("out", outfile_path);
  EXPECT_STREQ("OUT.KEM", outfile_name);

  run = run_process_args({"..\\sidea", "sideb.old", "x"});
  EXPECT_STREQ("..\\sidea", infile_path_a);
  EXPECT_STREQ("sideb.old", infile_path_b);
}

TEST(ProcessArgs, KeepsCreateOutputArgumentAsTyped) {
  args_run run = run_process_args({"d:\\work\\router"});
  EXPECT_EQ(0, run.result);
  EXPECT_EQ(CREATE, run.cmd);
  EXPECT_STREQ("d:\\work\\router", outfile_path);
  EXPECT_STREQ("ROUTER.KEM", outfile_name);
}

// An input without a dot may have 75 characters, because .KEM brings it to 79; with a dot it may
// have all 79 itself.
TEST(ProcessArgs, AcceptsArgumentsThatJustFitTheirBuffers) {
  std::string input75(75, 'a');
  std::string input79_with_dot = std::string(75, 'b') + ".kem";
  std::string output79(79, 'c');
  args_run run = run_process_args({input75.c_str(), input79_with_dot.c_str(), output79.c_str()});
  EXPECT_EQ(0, run.result);
  EXPECT_EQ(input75 + ".KEM", infile_path_a);
  EXPECT_EQ(input79_with_dot, infile_path_b);
  EXPECT_EQ(output79, outfile_path);
}

TEST(ProcessArgs, GivesTheUsageTextForAnEmptyArgumentVector) {
  char* argv[] = {nullptr};  // a program started with no arguments at all, not even its name
  // Set to JOIN beforehand to show that a run ending in the usage text leaves the command alone.
  kemforge_cmd cmd = JOIN;
  testing::internal::CaptureStdout();
  int result = process_args(0, argv, cmd);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(1, result);
  EXPECT_EQ(JOIN, cmd);
  EXPECT_NE(std::string::npos, printed.find("Usage: KEMFORGE <output file>\n"));
  EXPECT_FALSE(help_requested(0, argv));
}

TEST(WindowsNames, RefusesWhatWindowsCanNeverMakeAFileOf) {
  struct judgement {
    const char* name;  // as the 8.3 rule made it
    name_fault fault;
  };
  // The 8.3 rule counts bytes, so it can cut a UTF-8 character: "abc" and two characters of three
  // bytes make nine, and the eighth byte falls inside the second. The order of the checks shows in
  // "LPT9.", which also ends in a dot but is judged a device.
  const judgement cases[] = {
      {"LAB1.KEM", NAME_FINE},
      {"LAB1 .KEM", NAME_FINE},  // "lab1 ": the space stands inside the name
      {"\xd0\x9b\xd0\x90\xd0\x91.KEM", NAME_FINE},
      {"LAB-\xd0\xbb\xd0\xb0.KEM", NAME_FINE},              // cut between two letters
      {"\xf0\x9f\x98\x80.KEM", NAME_FINE},                  // four bytes
      {"ABC\xe6\x9d\xb1\xe4\xba.KEM", NAME_CUT_CHARACTER},  // "abc東京": half of 京
      {"ABCDEFG\xd0.KEM", NAME_CUT_CHARACTER},              // the first byte of two
      {"\xc0\xaf.KEM", NAME_CUT_CHARACTER},                 // overlong
      {"\xed\xa0\x80.KEM", NAME_CUT_CHARACTER},             // a surrogate
      {"A\tB.KEM", NAME_CONTROL_CHARACTER},
      {"A\x1b[1M.KEM", NAME_CONTROL_CHARACTER},
      {"A\nB.KEM", NAME_CONTROL_CHARACTER},
      {"A<B.KEM", NAME_FORBIDDEN_CHARACTER},
      {"A>B.KEM", NAME_FORBIDDEN_CHARACTER},
      {"B:C.KEM", NAME_FORBIDDEN_CHARACTER},  // "a:b:c": a stream of B, not a file
      {"A\"B.KEM", NAME_FORBIDDEN_CHARACTER},
      {"A|B.KEM", NAME_FORBIDDEN_CHARACTER},
      {"A?B.KEM", NAME_FORBIDDEN_CHARACTER},
      {"*.KEM", NAME_FORBIDDEN_CHARACTER},
      {"CON.KEM", NAME_DEVICE},
      {"NUL.TXT", NAME_DEVICE},
      {"AUX", NAME_DEVICE},
      {"PRN.KEM", NAME_DEVICE},
      {"COM1.KEM", NAME_DEVICE},
      {"LPT9.", NAME_DEVICE},
      {"CON .KEM", NAME_DEVICE},  // blanks before the dot do not count
      {"COM0.KEM", NAME_FINE},
      {"CONSOLE.KEM", NAME_FINE},
      {"LPT10.KEM", NAME_FINE},
      {"NAME.", NAME_END_DROPPED},
      {"LAB1.K ", NAME_END_DROPPED},
      {"\xe6\x9d\xb1\xe4\xba\xac..", NAME_END_DROPPED},
      {".KEM", NAME_FINE},
  };
  for (const judgement& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.fault, judge_windows_name(c.name));
  }
}

TEST(WindowsNames, SaysWhyANameIsRefused) {
  struct refusal {
    const char* argument;
    const char* words;  // nullptr: nothing is said
  };
  const refusal cases[] = {
      {"lab1", nullptr},
      {"con",
       "Error: the output name made of con gives CON.KEM, which Windows takes for a device, "
       "never a file: use another name\n"},
      {"a<b",
       "Error: the output name made of a<b holds '<', which Windows allows in no name: use "
       "another name\n"},
      {"a:b:c",
       "Error: the output name made of a:b:c holds ':', which Windows allows in no name: "
       "use another name\n"},
      {"a\tb",
       "Error: the output name made of a\tb holds a control character, which Windows "
       "allows in no name: use another name\n"},
      {"name.",
       "Error: the output name made of name. ends in a dot or a space, which Windows "
       "drops: use another name\n"},
      {"abc\xe6\x9d\xb1\xe4\xba\xac",
       "Error: the output name made of abc\xe6\x9d\xb1\xe4\xba\xac "
       "cuts a character in two: use a shorter name\n"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.argument);
    char name[OUTFILE_NAME_SIZE];
    name_from_path(name, c.argument);
    std::string said;
    // The lambda captures nothing and gets the string through the context pointer. It appends, so
    // the text may arrive in one piece or several.
    write_name_refusal(
        judge_windows_name(name), c.argument, name,
        [](void* context, const char* text, size_t length) {
          static_cast<std::string*>(context)->append(text, length);
        },
        &said);
    // A fine name must write nothing; the null pointer is turned into "" because a string cannot
    // be compared with null.
    EXPECT_EQ(c.words != nullptr ? c.words : "", said);
  }
}
