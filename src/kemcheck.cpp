// kemcheck: reads description files with the reader JOIN uses and says, for people and for
// scripts, what each describes and what is wrong with it. It writes nothing to disk.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "check/answers.h"
#include "check/file_check.h"
#include "check/report.h"
#include "command_line.h"
#include "platform/console.h"
#ifndef _WIN32
#include <unistd.h>
#endif
#ifdef _WIN32
#include "platform/wide_name.h"
#endif

namespace {

enum exit_status {
  ALL_CLEAN = 0,
  SOME_REFUSED = 1,
  SOME_WARNED = 2,
  USAGE_ERROR = 3,
  OUTPUT_FAILED = 4,  // standard output could not be written, or memory ran out
};

void print_help() {
  printf(
      "Usage: kemcheck [OPTION]... FILE...\n"
      "Explain and check router description (.KEM) files: what each describes, whether\n"
      "kemforge can join it, and what it holds that kemforge never writes.\n"
      "A FILE without any '.' gets \".KEM\" added; letter case does not matter in the\n"
      "file's own name (the folders before it are spelled as they are). A FILE of -\n"
      "is standard input.\n"
      "\n"
      "  -q, --quiet    print only the problems\n"
      "  -v, --explain  decode every line and field: raw values and what they mean\n"
      "      --severity=error  print only the errors (the exit status stays as it is)\n"
      "      --color=WHEN  colour the problems: never, always, or auto (the default: when\n"
      "                 standard output is a terminal)\n"
      "      --json     print one JSON document, an object for each file\n"
      "      --json-lines  print each file's JSON object on a line of its own\n"
      "      --answers  for one FILE, print the answers that make 'kemforge NAME' write\n"
      "                 its lines again (kemcheck --answers X.KEM | kemforge X)\n"
      "      --help     print this help and exit\n"
      "      --version  print the version and exit\n"
      "\n"
      "Problems are printed as FILE:LINE:COLUMN: error: ... when kemforge cannot read\n"
      "the file, and as FILE:LINE:COLUMN: warning: ... for what the questionnaire never\n"
      "writes (the column only where it is known), each ending with its code in brackets\n"
      "(kemcheck(1) lists them) and followed by the line and a caret under the column.\n"
      "\n"
      "Exit status: 0 when every file reads without a problem, 1 when a file cannot be\n"
      "read (or --answers finds none), 2 when every file reads but some have warnings,\n"
      "3 when the command line is wrong, 4 when the output cannot be written or memory\n"
      "runs out.\n");
}

// A terminal that shows colour: standard output is one, TERM says it can, NO_COLOR is unset.
// On Windows the console is left plain unless asked for.
bool output_is_a_colour_terminal() {
#ifdef _WIN32
  return false;
#else
  const char* term = getenv("TERM");
  const char* no_color = getenv("NO_COLOR");
  return isatty(fileno(stdout)) != 0 && term != nullptr && strcmp(term, "dumb") != 0 &&
         (no_color == nullptr || no_color[0] == '\0');
#endif
}

int usage_error(const std::string& message) {
  fprintf(stderr, "kemcheck: %s\nTry 'kemcheck --help' for more information.\n", message.c_str());
  return USAGE_ERROR;
}

// Standard output holds the answers or nothing: the reasons go to standard error, so that
// 'kemcheck --answers X.KEM | kemforge X' never feeds them to the questionnaire.
int print_answers(const char* argument) {
  file_report report = check_file(argument);
  if (!report.accepted) {
    report_style style;
    style.quiet = true;
    print_report(report, style, stderr);
    return SOME_REFUSED;
  }
  answers_result result = find_answers(report);
  if (!result.found) {
    for (const std::string& reason : result.reasons)
      fprintf(stderr, "%s: no answers recreate it: %s\n", report.name.c_str(), reason.c_str());
    return SOME_REFUSED;
  }
  fwrite(result.answers.data(), 1, result.answers.size(), stdout);
  return ALL_CLEAN;
}

// How the reports are written: in words, as one JSON document, or as JSON Lines.
enum output_form { WORDS, JSON_DOCUMENT, JSON_LINES };

int check_files(const std::vector<std::string>& files, const report_style& style,
                output_form form) {
  const bool json = form != WORDS;
  int status = ALL_CLEAN;
  if (form == JSON_DOCUMENT) print_json_start();
  bool first = true;
  for (const std::string& file : files) {
    const file_report report = check_file(file.c_str());
    if (has_errors(report))
      status = SOME_REFUSED;
    else if (has_warnings(report) && status == ALL_CLEAN)
      status = SOME_WARNED;
    if (json)
      print_json_report(report, first, style.errors_only, form == JSON_LINES);
    else
      print_report(report, style, stdout);
    first = false;
  }
  if (form == JSON_DOCUMENT) print_json_end(!files.empty());
  return status;
}

// What a careful tool does at its end: a write error on standard output, seen when the stream
// is flushed and closed, is reported and fails the run.
int finish(int status) {
  if (fflush(stdout) != 0 || ferror(stdout) != 0 || fclose(stdout) != 0) {
    fprintf(stderr, "kemcheck: write error: %s\n", strerror(errno != 0 ? errno : EIO));
    return OUTPUT_FAILED;
  }
  return status;
}

// A FILE argument. On Windows, where cmd passes '*' and '?' on as they are, kemcheck matches
// them itself, as a POSIX shell would have (with ".KEM" added to a name without a '.' first);
// a pattern that matches nothing stays as it is, and is then a file that cannot be opened.
void add_file(std::vector<std::string>& files, const char* arg) {
#ifdef _WIN32
  if (strpbrk(arg, "*?") != nullptr) {
    std::string pattern = arg;
    if (strchr(arg, '.') == nullptr) pattern += ".KEM";
    auto found = [](void* context, const char* name) {
      static_cast<std::vector<std::string>*>(context)->push_back(name);
    };
    if (match_names(pattern.c_str(), found, &files) > 0) return;
  }
#endif
  files.push_back(arg);
}

int run(int argc, char** argv) {
  output_form form = WORDS;
  bool answers = false, options_done = false;
  report_style style;
  const char* color = "auto";
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!options_done && strcmp(arg, "/?") == 0) arg = "--help";  // as Windows programs take it
    if (options_done || arg[0] != '-' || strcmp(arg, "-") == 0) {
      add_file(files, arg);
    } else if (strcmp(arg, "--") == 0) {
      options_done = true;
    } else if (strcmp(arg, "-q") == 0 || strcmp(arg, "--quiet") == 0) {
      style.quiet = true;
    } else if (strcmp(arg, "-v") == 0 || strcmp(arg, "--explain") == 0) {
      style.explain = true;
    } else if (strncmp(arg, "--severity=", 11) == 0) {
      if (strcmp(arg + 11, "error") != 0 && strcmp(arg + 11, "warning") != 0)
        return usage_error(std::string("--severity takes error or warning, not '") + (arg + 11) +
                           "'");
      style.errors_only = strcmp(arg + 11, "error") == 0;
    } else if (strncmp(arg, "--color=", 8) == 0 || strncmp(arg, "--colour=", 9) == 0) {
      color = strchr(arg, '=') + 1;
      if (strcmp(color, "never") != 0 && strcmp(color, "always") != 0 && strcmp(color, "auto") != 0)
        return usage_error(std::string("--color takes never, always or auto, not '") + color + "'");
    } else if (strcmp(arg, "--json") == 0) {
      form = JSON_DOCUMENT;
    } else if (strcmp(arg, "--json-lines") == 0) {
      form = JSON_LINES;
    } else if (strcmp(arg, "--answers") == 0) {
      answers = true;
    } else if (strcmp(arg, "--help") == 0) {
      print_help();
      return ALL_CLEAN;
    } else if (strcmp(arg, "--version") == 0) {
      printf("kemcheck (kemforge) %d.%d\n", prog_ver_maj, prog_ver_min);
      return ALL_CLEAN;
    } else if (arg[1] == '-') {
      return usage_error(std::string("unrecognized option '") + arg + "'");
    } else {
      return usage_error(std::string("invalid option -- '") + (arg + 1) + "'");
    }
  }
  if (files.empty()) return usage_error("no file given");
  if (answers && (files.size() != 1 || form != WORDS))
    return usage_error("--answers takes one file, and no --json");
  if (answers) return print_answers(files[0].c_str());

  style.color = strcmp(color, "always") == 0 ||
                (strcmp(color, "auto") == 0 && form == WORDS && output_is_a_colour_terminal());
  return check_files(files, style, form);
}

int guarded_run(int argc, char** argv) {
  try {
    return finish(run(argc, argv));
  } catch (const std::bad_alloc&) {
    fflush(stdout);
    fprintf(stderr, "kemcheck: out of memory\n");
    return OUTPUT_FAILED;
  }
}

}  // namespace

#ifdef _WIN32
// The command line as the user typed it, in UTF-16, and the names in it as UTF-8 from here on.
int wmain(int argc, wchar_t** wargv) {
  console_guard_descriptors();
  int bad_argument = 0;
  char** argv = utf8_arguments(argc, wargv, bad_argument);
  if (argv == nullptr)
    return usage_error("argument " + std::to_string(bad_argument) +
                       " holds characters that cannot be read as a name");
  return guarded_run(argc, argv);
}
#else
int main(int argc, char** argv) {
  console_guard_descriptors();
  return guarded_run(argc, argv);
}
#endif
