// kemcheck's run policy: the exit status the reports add up to (with --fix and without), the
// settings that hold for each file, and a fix written into a file on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check_support.h"
#include "kemcheck/run_policy.h"
#include "test_support.h"

namespace {

// A report with problems of the kinds named: 'e' an error, 'w' a warning, 'n' a note.
file_report report_of(const std::string& kinds) {
  file_report report;
  for (char kind : kinds) {
    check_problem problem = {kind == 'e', 1, 1, "m"};
    problem.note = kind == 'n';
    report.problems.push_back(problem);
  }
  return report;
}

TEST(RunPolicy, StatusOfTheReportsSoFar) {
  struct {
    int before;
    const char* kinds;
    int after;
  } cases[] = {
      {ALL_CLEAN, "", ALL_CLEAN},         {ALL_CLEAN, "n", ALL_CLEAN},
      {ALL_CLEAN, "w", SOME_WARNED},      {ALL_CLEAN, "wn", SOME_WARNED},
      {ALL_CLEAN, "we", SOME_REFUSED},    {SOME_WARNED, "", SOME_WARNED},
      {SOME_WARNED, "e", SOME_REFUSED},   {SOME_REFUSED, "", SOME_REFUSED},
      {SOME_REFUSED, "w", SOME_REFUSED},  {OUTPUT_FAILED, "w", OUTPUT_FAILED},
      {OUTPUT_FAILED, "", OUTPUT_FAILED},
  };
  for (const auto& c : cases)
    EXPECT_EQ(status_with(c.before, report_of(c.kinds)), c.after) << c.before << " " << c.kinds;
}

TEST(RunPolicy, ErrorsOnlyStatusCountsWhatIsShown) {
  // --severity=error shows no warning, so none counts; an error still does.
  struct {
    int before;
    const char* kinds;
    int after;
  } cases[] = {
      {ALL_CLEAN, "w", ALL_CLEAN},         {ALL_CLEAN, "wn", ALL_CLEAN},
      {ALL_CLEAN, "we", SOME_REFUSED},     {SOME_WARNED, "w", SOME_WARNED},
      {OUTPUT_FAILED, "w", OUTPUT_FAILED},
  };
  for (const auto& c : cases)
    EXPECT_EQ(status_with(c.before, report_of(c.kinds), true), c.after)
        << c.before << " " << c.kinds;
}

TEST(RunPolicy, StatusAfterAFixedFile) {
  // A failed output counts over a refused file, which counts over a warning.
  struct {
    int before, fixed, after;
  } cases[] = {
      {ALL_CLEAN, ALL_CLEAN, ALL_CLEAN},         {ALL_CLEAN, SOME_WARNED, SOME_WARNED},
      {ALL_CLEAN, SOME_REFUSED, SOME_REFUSED},   {ALL_CLEAN, OUTPUT_FAILED, OUTPUT_FAILED},
      {SOME_WARNED, ALL_CLEAN, SOME_WARNED},     {SOME_WARNED, SOME_REFUSED, SOME_REFUSED},
      {SOME_REFUSED, SOME_WARNED, SOME_REFUSED}, {SOME_REFUSED, OUTPUT_FAILED, OUTPUT_FAILED},
      {OUTPUT_FAILED, ALL_CLEAN, OUTPUT_FAILED}, {OUTPUT_FAILED, SOME_REFUSED, OUTPUT_FAILED},
  };
  for (const auto& c : cases)
    EXPECT_EQ(status_after_fix(c.before, c.fixed), c.after) << c.before << " " << c.fixed;
}

TEST(RunPolicy, CommandLineCountsOverTheSettingsFile) {
  struct {
    const char* what;
    check_settings settings;
    given_settings given;
    std::vector<std::string> excluded, included;
    bool include_given, errors_only;
    int max_problems;
  } cases[] = {
      {"nothing set", {}, {}, {}, {}, false, false, 0},
      {"the file's alone",
       {"", {"ignored-text"}, {"odd-rate"}, true, 1, 5},
       {},
       {"ignored-text"},
       {"odd-rate"},
       true,
       true,
       5},
      {"the lists add up, the file's first",
       {"", {"ignored-text"}, {}, false, -1, -1},
       {{}, {{"odd-rate"}, {"ignored-text"}, true}, false, false},
       {"ignored-text", "odd-rate"},
       {"ignored-text"},
       true,
       false,
       0},
      {"a severity and a count given count over the file's",
       {"", {}, {}, false, 1, 5},
       {{false, false, false, false, false, 2}, {}, true, true},
       {},
       {},
       false,
       false,
       2},
      {"a warning severity in the file over an error default",
       {"", {}, {}, false, 0, 0},
       {{false, true, false, false, false, 3}, {}, false, false},
       {},
       {},
       false,
       false,
       0},
  };
  for (const auto& c : cases) {
    const file_job job = job_for("A.KEM", c.settings, c.given);
    EXPECT_EQ(job.file, "A.KEM") << c.what;
    EXPECT_EQ(job.selection.excluded, c.excluded) << c.what;
    EXPECT_EQ(job.selection.included, c.included) << c.what;
    EXPECT_EQ(job.selection.include_given, c.include_given) << c.what;
    EXPECT_EQ(job.style.errors_only, c.errors_only) << c.what;
    EXPECT_EQ(job.style.max_problems, c.max_problems) << c.what;
  }
}

using RunPolicyOnDisk = ScratchDirTest;

TEST_F(RunPolicyOnDisk, EachFileTakesTheSettingsOfItsFolder) {
  ASSERT_TRUE(std::filesystem::create_directory("site"));
  write_file("site/.kemcheckrc", "exclude=ignored-text\nmax-problems=4\n");
  set_env("HOME", dir.path.c_str());  // no settings file of the user's
  std::vector<file_job> jobs;
  EXPECT_EQ(jobs_for({"site/A.KEM", "B.KEM"}, false, {}, jobs), "");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].selection.excluded, std::vector<std::string>{"ignored-text"});
  EXPECT_EQ(jobs[0].style.max_problems, 4);
  EXPECT_TRUE(jobs[1].selection.excluded.empty());
  EXPECT_EQ(jobs[1].style.max_problems, 0);

  // With no_config the folder's file is not read.
  jobs.clear();
  EXPECT_EQ(jobs_for({"site/A.KEM"}, true, {}, jobs), "");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].selection.excluded.empty());

  // A mistake in a settings file is said with its line, and no job is made past it.
  write_file("site/.kemcheckrc", "exclude=ignored-text\nloud=1\n");
  jobs.clear();
  const std::string refusal = jobs_for({"B.KEM", "site/A.KEM", "site/C.KEM"}, false, {}, jobs);
  EXPECT_NE(refusal.find("site"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find(".kemcheckrc:2: 'loud' is no setting"), std::string::npos) << refusal;
  EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(RunPolicyOnDisk, SettingsFileSavedWithAByteOrderMarkIsTaken) {
  set_env("HOME", dir.path.c_str());  // no settings file of the user's
  struct {
    const char* why;
    const char* text;
    const char* refusal;  // "" where the file is taken
  } cases[] = {
      {"a mark before the first setting, CR LF line ends", "\xEF\xBB\xBFmax-problems=3\r\n", ""},
      {"a mark before a comment", "\xEF\xBB\xBF# ours\nmax-problems=3\n", ""},
      {"the mark only at the start of the file", "max-problems=3\n\xEF\xBB\xBFseverity=error\n",
       ".kemcheckrc:2: '\xEF\xBB\xBFseverity' is no setting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    write_file(".kemcheckrc", c.text);
    std::vector<file_job> jobs;
    const std::string refusal = jobs_for({"A.KEM"}, false, {}, jobs);
    if (c.refusal[0] == '\0') {
      EXPECT_EQ(refusal, "");
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_EQ(jobs[0].style.max_problems, 3);
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
  }
}

TEST_F(RunPolicyOnDisk, FixWritesTheFileThenReportsItAsItNowIs) {
  std::vector<std::string> lines = valid_lines();
  lines[5] += "  junk";  // text the reader ignores behind side A's identifier: a certain fix
  write_file("A.KEM", file_of(lines));
  write_file("B.KEM", file_of(lines));
  const file_job job = {"A.KEM", {}, {}};

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(check_files({job}, JSON_LINES, true), ALL_CLEAN);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file("A.KEM"), file_of(valid_lines()));
  // For a script's form what was fixed goes to standard error, the report alone to standard
  // output.
  EXPECT_NE(said.find("A.KEM:6:"), std::string::npos) << said;
  EXPECT_NE(said.find(": fixed: "), std::string::npos) << said;
  EXPECT_EQ(out.find("fixed"), std::string::npos) << out;
  EXPECT_NE(out.find("\"status\":\"ok\""), std::string::npos) << out;

  // Without --fix the same file is only reported, and its warning counts.
  testing::internal::CaptureStdout();
  EXPECT_EQ(check_files({{"B.KEM", {}, {}}}, JSON_LINES, false), SOME_WARNED);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_file("B.KEM"), file_of(lines));
}

}  // namespace
