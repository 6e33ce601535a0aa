/*
 * Feeds check_file descriptions with very long tails and compares the single problem each one
 * yields, both in the report's fields and in its printed form. Each file is a short accepted
 * description with a tail appended, written to the scratch directory and read back from there. The
 * size of the text held in the report shows whether the tail was kept. Printing goes through a
 * temporary file, so the quotation is tested as a user would see it.
 */
#include "check/file_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check_support.h"
#include "report/report_text.h"
#include "test_support.h"

namespace {

class FileCheck : public ScratchDirTest {};

// A two-sided description the reader takes without a word, and one comment: line 13 is the
// first behind the comments.
std::string description() {
  std::vector<std::string> lines = valid_lines();
  lines.resize(12);
  return file_of(lines);
}

std::string repeated(const std::string& line, int times) {
  std::string text;
  // Reserving the full size first avoids regrowing a text of megabytes: 29 bytes 200000 times is
  // 5.8 million. A negative count must not be passed, as the cast would make it huge.
  text.reserve(line.size() * static_cast<size_t>(times));
  for (int k = 0; k < times; ++k) text += line;
  return text;
}

// What print_report writes for the report, problems only.
std::string printed(const file_report& report) {
  FILE* out = tmpfile();
  report_style style;
  style.quiet = true;
  print_report(report, style, out);
  // The temporary file starts empty, so the position after printing is the number of bytes
  // written. The rewind is also what allows a stream to change from writing to reading.
  std::string text(static_cast<size_t>(ftell(out)), '\0');
  rewind(out);
  // This line does the reading as well as the check: without it the text would stay all zero
  // bytes.
  EXPECT_EQ(text.size(), fread(&text[0], 1, text.size(), out));
  fclose(out);
  return text;
}

}  // namespace

// The lines behind the comments are not kept, however many: what they make kemcheck say is
// what it says having read them whole, with the same counts, places and quotations.
TEST_F(FileCheck, CountsAndQuotesTheLinesBehindTheCommentsFromAWindow) {
  struct tail_case {
    const char* why;
    std::string tail;
    int line;
    int column;
    std::string message;
    std::string source;  // the line as the report quotes it
  };
  const std::string lost = "the 100000 comment lines after it are lost";
  // The counts leave some lines out on purpose: the 70000 blank lines at the end of the first tail
  // are not in its 200000, and the closing "end" of the third is no comment, so 100000 are lost.
  // Quotations stop at 100 bytes: a double quote and 99 of the 120 letters, then dots, while the
  // line of 99 bytes is shown whole.
  const tail_case cases[] = {
      {"an empty line, text, blank lines at the very end",
       "\r\n" + repeated("text the reader never reads\r\n", 200000) + repeated("\r\n", 70000), 13,
       0, "an empty line ends the comments: the reader ignores this line and the 200000 after it",
       ""},
      {"a line without a double quote, then more", "no quote\r\n" + repeated("x\r\n", 150000), 13,
       1,
       "a line without a double quote at its start ends the comments: the reader ignores this "
       "line and the 150000 after it",
       "no quote"},
      {"a cut comment, then comments the reader never reaches",
       "\"" + std::string(120, 'y') + "\r\n" + repeated("\"q\r\n", 100000) + "end\r\n", 13, 0,
       "comment text longer than 98 bytes: the reader keeps the first 99 bytes of its line (the "
       "double quote and 98 of text), and the rest ends the comments: " +
           lost,
       "\"" + std::string(99, 'y') + "..."},
      {"a comment of 98 bytes, then comments the reader never reaches",
       "\"" + std::string(98, 'x') + "\r\n" + repeated("\"q\r\n", 100000), 13, 0,
       "comment text of 98 bytes: the reader takes its line whole (99 bytes with the double "
       "quote), then reads its line end as an empty line, which ends the comments: " +
           lost,
       "\"" + std::string(98, 'x')},
      {"one line of a megabyte without a line end", std::string(1000000, 'z'), 13, 1,
       "a line without a double quote at its start ends the comments: the reader ignores this "
       "line",
       std::string(100, 'z') + "..."},
  };
  for (const tail_case& c : cases) {
    SCOPED_TRACE(c.why);
    write_file("T.KEM", description() + c.tail);
    const file_report report = check_file("T.KEM");
    ASSERT_TRUE(report.accepted);
    // The smallest tail holds a little over 400000 bytes, so a report that kept any of them whole
    // would exceed this limit of 102400.
    EXPECT_LT(report.map.text.size(), size_t{100} * 1024) << "the tail was kept";
    ASSERT_EQ(1u, report.problems.size());
    const check_problem& problem = report.problems[0];
    EXPECT_EQ(c.line, problem.line);
    EXPECT_EQ(c.column, problem.column);
    EXPECT_EQ(c.message, problem.message);
    // The line feeds on both sides pin the whole quoted line, so a quotation that runs on too long
    // fails too.
    const std::string source = "\n 13 | " + c.source + "\n";
    EXPECT_NE(std::string::npos, printed(report).find(source)) << printed(report).substr(0, 400);
  }
}
