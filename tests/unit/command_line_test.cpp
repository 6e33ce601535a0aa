/*
 * Tests how an output name is derived from a path and how process_args sorts the arguments into a
 * command and its paths. One argument selects CREATE and three select JOIN. The paths and the
 * derived name land in globals that the next run overwrites, so a test checks them before it runs
 * process_args again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"

TEST(NameFromPath, DerivesUpperCaseEightDotThreeName) {
  struct derivation {
    const char* path;
    const char* name;
  };
  // What follows the last separator is split at its first dot: up to eight characters before it,
  // then the dot and up to three more. So "averylongname.text" gives AVERYLON and .TEX, and
  // "x.y.z" keeps ".y.z" whole as its four characters. Without a dot, .KEM is added.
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
    char name[OUTFILE_NAME_SIZE];
    std::string before = c.path;
    name_from_path(name, c.path);
    EXPECT_STREQ(c.name, name);
    EXPECT_EQ(before, c.path);
  }
}

namespace {

struct args_run {
  int result;
  kemforge_cmd cmd;
};

args_run run_process_args(std::initializer_list<const char*> args) {
  std::vector<std::string> storage = {"kemforge"};
  for (const char* a : args) storage.push_back(a);
  // Pointers are taken only once storage is complete, since a later push_back could move the
  // strings. The closing null matches the argv of main and is not counted in argc.
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  kemforge_cmd cmd = CREATE;
  testing::internal::CaptureStdout();
  int result = process_args(static_cast<int>(storage.size()), argv.data(), cmd);
  testing::internal::GetCapturedStdout();
  return {result, cmd};
}

}  // namespace

TEST(ProcessArgs, FillsJoinPathsWithKemAddedOnlyWithoutAnyDot) {
  args_run run = run_process_args({"sidea", "d:\\rel.2\\sideb", "out"});
  EXPECT_EQ(0, run.result);
  EXPECT_EQ(JOIN, run.cmd);
  EXPECT_STREQ("sidea.KEM", infile_path_a);
  // The dot in the directory rel.2 is enough to keep .KEM from being added, although the file name
  // itself has none.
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

TEST(ProcessArgs, AcceptsArgumentsThatJustFitTheirBuffers) {
  // 75 characters and the added ".KEM" make 79, the same length as the other two arguments; with
  // the terminating zero that is 80 bytes.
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
  // Starts as JOIN so that the check below can show that a failed call leaves the command as it
  // was.
  kemforge_cmd cmd = JOIN;
  testing::internal::CaptureStdout();
  int result = process_args(0, argv, cmd);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(1, result);
  EXPECT_EQ(JOIN, cmd);
  EXPECT_NE(std::string::npos, printed.find("Usage: KEMFORGE <output file>\n"));
  EXPECT_FALSE(help_requested(0, argv));
}
